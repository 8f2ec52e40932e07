// The report engine on small template workbooks laid out as a spreadsheet program writes them
// (shared strings with rich text, shared formulas, a calculation chain), read back by openpyxl:
// header placeholders, numbers and texts, table rows and position columns repeated with
// everything below and to the right moved, page breaks that keep a table row's copy on one
// page, and templates that cannot be used.
#include "report/ReportEngine.h"
#include "report/ReportPages.h"
#include "report/ReportRefs.h"
#include "report/ZipPackage.h"
#include "tests/fixtures/WorkbookDump.h"

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Registers the block list as a metatype so the data column added with addColumn<Blocks> in
// pageBreaksBetweenBlocks_data can hold it.
Q_DECLARE_METATYPE(std::vector<reports::pages::Block>)

class TstReportEngine : public QObject
{
    Q_OBJECT
private slots:
    void fillsHeaderPlaceholders();
    // Following the QTest convention, each *_data slot fills the rows for the slot of the same
    // name that follows it, and that slot runs once per row.
    void repeatsTableRows_data();
    void repeatsTableRows();
    void repeatsPositionColumns_data();
    void repeatsPositionColumns();
    void refusesUnusableTemplates_data();
    void refusesUnusableTemplates();
    void unwritableOutputLeavesNothing();
    void keepsWhatDoesNotMove_data();
    void keepsWhatDoesNotMove();
    void pageBreaksBetweenBlocks_data();
    void pageBreaksBetweenBlocks();
    void tableRowCopiesStayOnOnePage_data();
    void tableRowCopiesStayOnOnePage();
};

namespace {

// These namespaces build every template part. Main is both the default namespace of each worksheet
// and the one bound to the "x" prefix in the shared strings.
const QString Main = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString Rel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString PackageRel = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

/// A template workbook written part by part: sheet "Лист1", optionally "Итоги листа", shared
/// strings (in a prefixed namespace, as some writers do), a bold cell format, a calculation chain.
struct Template
{
    QString sheet1;        ///< inside <worksheet>
    QString sheet2;        ///< inside the second <worksheet>; no second sheet when empty
    QStringList strings;   ///< inside each <si>
    QString definedNames;  ///< <definedName> elements

    // Returns the template's parts in a fixed order. The worksheets are always last, so
    // parts().last() is sheet2 when there is one and sheet1 when there is not.
    QList<reports::PackagePart> parts() const
    {
        // The part kind is appended to this prefix together with "+xml". For example, "worksheet"
        // gives the spreadsheetml worksheet+xml content type.
        const QString type = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.");
        QString types = QStringLiteral(R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                                       R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                                       R"(<Default Extension="xml" ContentType="application/xml"/>)");
        // Captures types by reference, so each call appends one Override element to the content
        // types that are still being built.
        const auto override = [&](const QString &part, const QString &kind) {
            types += QStringLiteral(R"(<Override PartName="/%1" ContentType="%2%3+xml"/>)").arg(part, type, kind);
        };
        override(QStringLiteral("xl/workbook.xml"), QStringLiteral("sheet.main"));
        override(QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("worksheet"));
        override(QStringLiteral("xl/styles.xml"), QStringLiteral("styles"));
        override(QStringLiteral("xl/sharedStrings.xml"), QStringLiteral("sharedStrings"));
        override(QStringLiteral("xl/calcChain.xml"), QStringLiteral("calcChain"));
        // The second sheet gets a content type only when it exists, which keeps the list in step
        // with the relationship and sheet entries added further down.
        if (!sheet2.isEmpty())
            override(QStringLiteral("xl/worksheets/sheet2.xml"), QStringLiteral("worksheet"));
        types += QStringLiteral("</Types>");

        // The relationship type is Rel, a slash and the kind, so "styles" names the
        // office-document styles relationship.
        const auto relationship = [](const QString &id, const QString &kind, const QString &target) {
            return QStringLiteral(R"(<Relationship Id="%1" Type="%2/%3" Target="%4"/>)").arg(id, Rel, kind, target);
        };
        // The ids rId1 to rId4 are fixed. The sheet entry refers to rId1, and the optional second
        // sheet takes rId5.
        QString bookRels = QStringLiteral("<Relationships xmlns=\"%1\">").arg(PackageRel)
                           + relationship("rId1", "worksheet", "worksheets/sheet1.xml")
                           + relationship("rId2", "styles", "styles.xml")
                           + relationship("rId3", "sharedStrings", "sharedStrings.xml")
                           + relationship("rId4", "calcChain", "calcChain.xml");
        // Through r:id rId1 this sheet resolves to worksheets/sheet1.xml. The sheet names are the
        // ones the tests use in cell(), sheetOf() and the formulas.
        QString sheets = QStringLiteral(R"(<sheet name="Лист1" sheetId="1" r:id="rId1"/>)");
        // The second sheet is added to both the relationships and the sheet list in the same step,
        // so neither can exist without the other.
        if (!sheet2.isEmpty()) {
            bookRels += relationship("rId5", "worksheet", "worksheets/sheet2.xml");
            sheets += QStringLiteral(R"(<sheet name="Итоги листа" sheetId="2" r:id="rId5"/>)");
        }
        bookRels += QStringLiteral("</Relationships>");

        // Each entry of strings becomes one <x:si>, and its position in the list is the index a
        // t="s" cell names. For example, <v>2</v> reads strings[2].
        QString strings_ = QStringLiteral("<x:sst xmlns:x=\"%1\">").arg(Main);
        for (const QString &si : strings)
            strings_ += QStringLiteral("<x:si>") + si + QStringLiteral("</x:si>");
        strings_ += QStringLiteral("</x:sst>");

        // Every part gets the same UTF-8 declaration and is encoded with toUtf8, because the sheet
        // names and texts are Cyrillic.
        const QString declaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
        // Wraps a part name and its XML into a package part that holds the declaration followed by
        // the XML as bytes.
        const auto part = [&](const QString &name, const QString &xml) {
            return reports::PackagePart{name, (declaration + xml).toUtf8()};
        };
        // Puts the worksheet's inner XML inside a root element that declares the main namespace
        // and the r prefix, so worksheets can use r: attributes.
        const auto worksheet = [&](const QString &inside) {
            return QStringLiteral(R"(<worksheet xmlns="%1" xmlns:r="%2">%3</worksheet>)").arg(Main, Rel, inside);
        };
        // The calculation chain lists C5, which the table-row test later expects to disappear from
        // the package along with every reference to it.
        QList<reports::PackagePart> all{
            part("[Content_Types].xml", types),
            part("_rels/.rels", QStringLiteral("<Relationships xmlns=\"%1\">").arg(PackageRel)
                                    + relationship("rId1", "officeDocument", "xl/workbook.xml")
                                    + QStringLiteral("</Relationships>")),
            part("xl/workbook.xml", QStringLiteral(R"(<workbook xmlns="%1" xmlns:r="%2"><sheets>%3</sheets>)"
                                                   R"(<definedNames>%4</definedNames><calcPr calcId="191029"/></workbook>)")
                                        .arg(Main, Rel, sheets, definedNames)),
            part("xl/_rels/workbook.xml.rels", bookRels),
            part("xl/styles.xml", QStringLiteral(R"(<styleSheet xmlns="%1">)"
                                                 R"(<fonts count="2"><font><sz val="10"/><name val="Arial"/></font>)"
                                                 R"(<font><b/><sz val="10"/><name val="Arial"/></font></fonts>)"
                                                 R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
                                                 R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
                                                 R"(<borders count="1"><border/></borders>)"
                                                 R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
                                                 R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
                                                 R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>)"
                                                 R"(<dxfs count="1"><dxf><font><b/></font></dxf></dxfs></styleSheet>)")
                                      .arg(Main)),
            part("xl/sharedStrings.xml", strings_),
            part("xl/calcChain.xml", QStringLiteral(R"(<calcChain xmlns="%1"><c r="C5" i="1"/></calcChain>)").arg(Main)),
            part("xl/worksheets/sheet1.xml", worksheet(sheet1)),
        };
        // Appending sheet2 last keeps the worksheets at the end of the list, which the "broken
        // worksheet" case relies on when it truncates the last part.
        if (!sheet2.isEmpty())
            all << part("xl/worksheets/sheet2.xml", worksheet(sheet2));
        return all;
    }

    // The check counts an empty result from writeZip as success, so any text returned fails the
    // test at this point.
    void write(const QString &path) const { QVERIFY(reports::writeZip(path, parts()).isEmpty()); }
};

// Builds an inline-string cell. A style of 0 adds no s attribute and leaves the default format,
// while 1 picks the second cellXfs entry, whose font is bold. For example, text("B5", "x", 1)
// gives <c r="B5" s="1" t="inlineStr">.
QString text(const QString &ref, const QString &value, int style = 0)
{
    return QStringLiteral(R"(<c r="%1"%2 t="inlineStr"><is><t>%3</t></is></c>)")
        .arg(ref, style ? QStringLiteral(" s=\"%1\"").arg(style) : QString(), value);
}

// Converts a 1-based column number to letters with no zero digit. For 28, (27 % 26) gives 'B' and
// col becomes 1, then (0 % 26) gives 'A', so the result is "AB". For 26 the result is "Z", and 0
// or less gives an empty name.
QString column(int col)
{
    QString name;
    for (; col > 0; col = (col - 1) / 26)
        name.prepend(QChar(u'A' + (col - 1) % 26));
    return name;
}

// Builds a header from copies of the two lists. The value callback uses QVariantList::value, so an
// index past the end yields an invalid QVariant.
ReportHeader header(const QStringList &fields, const QVariantList &values)
{
    return {[fields] { return fields; }, [values](int i) { return values.value(i); }};
}

QJsonObject sheetOf(const QJsonObject &dump, const QString &sheet)
{
    // The dump keys its sheets by name. An unknown sheet name yields an empty object, so any
    // lookup through it finds nothing.
    return dump["sheets"].toObject()[sheet].toObject();
}

/// [value, data type] of a cell; empty for a blank one.
QJsonArray cell(const QJsonObject &dump, const QString &sheet, const QString &ref)
{
    // The dump can store more per cell than value and type (fillsHeaderPlaceholders reads index 2
    // as a style flag), so only the first two entries are compared.
    const QJsonArray c = sheetOf(dump, sheet)["cells"].toObject()[ref].toArray();
    return c.isEmpty() ? QJsonArray() : QJsonArray{c[0], c[1]};
}

// These type codes are the ones cell() returns: "n" for a number, "s" for a string and "f" for a
// formula, whose value is the formula text starting with "=".
QJsonArray number(double v) { return {v, QStringLiteral("n")}; }
QJsonArray string(const QString &v) { return {v, QStringLiteral("s")}; }
QJsonArray formula(const QString &v) { return {v, QStringLiteral("f")}; }

// Collects merged ranges as text such as "A1:D1", in the order the dump lists them.
QStringList merges(const QJsonObject &dump, const QString &sheet)
{
    QStringList all;
    for (const QJsonValue &m : sheetOf(dump, sheet)["merges"].toArray())
        all << m.toString();
    return all;
}

/// Every cell value of the book that still shows a placeholder or a position mark.
QStringList leftovers(const QJsonObject &dump)
{
    // A value counts as a leftover when it still contains "{{" or a '#' outside "#REF!". An
    // unfilled "Сч №{{#}}" is reported, while "=SUM(#REF!)" left by a deleted range is not.
    QStringList found;
    const QJsonObject sheets = dump["sheets"].toObject();
    for (auto s = sheets.begin(); s != sheets.end(); ++s) {
        const QJsonObject cells = s->toObject()["cells"].toObject();
        // Each cell key is its reference, and index 0 of its array is the value. A number's
        // toString() is empty, so only text and formulas can match.
        for (auto c = cells.begin(); c != cells.end(); ++c) {
            const QString v = c->toArray()[0].toString();
            if (v.contains(QLatin1String("{{")) || (v.contains(u'#') && !v.contains(QLatin1String("#REF!"))))
                found << c.key() + u'=' + v;
        }
    }
    return found;
}

// Gives the worksheet XML as written, so checks can cover attributes and element order that the
// parsed cells do not show.
QString rawSheet(const QJsonObject &dump, int n = 1)
{
    return dump["rawParts"].toObject()[QStringLiteral("xl/worksheets/sheet%1.xml").arg(n)].toString();
}

QString dimension(const QJsonObject &dump)
{
    // The regex is static, so it is compiled once. captured(1) is empty when the sheet has no
    // dimension element.
    static const QRegularExpression re(QStringLiteral("<dimension ref=\"([^\"]+)\""));
    return re.match(rawSheet(dump)).captured(1);
}

} // namespace

void TstReportEngine::fillsHeaderPlaceholders()
{
    // The temporary directory is removed with everything in it when the test ends.
    QTemporaryDir dir;
    Template t;
    // Index 0 is a plain string, 1 is rich text with a bold run, 2 splits a placeholder over two
    // runs, and 3 contains no placeholder.
    t.strings = {QStringLiteral("<x:t>{{TNumber.Title}}</x:t>"),
                 QStringLiteral(R"(<x:r><x:rPr><x:b/></x:rPr><x:t xml:space="preserve">Поверитель: </x:t></x:r>)"
                                "<x:r><x:t>{{TNumber.Person}}</x:t></x:r>"),
                 // a spreadsheet program split the placeholder over two runs
                 QStringLiteral("<x:r><x:t>{{TNumber.</x:t></x:r><x:r><x:rPr><x:i/></x:rPr><x:t>Person}}</x:t></x:r>"),
                 QStringLiteral("<x:t>plain text</x:t>")};
    // A1 and B1 share string 0, and B1 also has the bold style 1. A2, A3 and C6 read strings 1, 2
    // and 3.
    t.sheet1 = QStringLiteral(R"(<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1" t="s"><v>0</v></c></row>)"
                              R"(<row r="2"><c r="A2" t="s"><v>1</v></c></row><row r="3"><c r="A3" t="s"><v>2</v></c></row>)")
               + "<row r=\"4\">" + text("A4", "{{TNumber.Unom}}") + text("B4", "{{TNumber.Count}}")
               + text("C4", "{{TNumber.Ratio}}") + text("D4", "{{TNumber.Serial}}") + text("E4", " {{TNumber.Unom}}")
               + "</row><row r=\"5\">" + text("A5", "U = {{TNumber.Unom}} В, {{TNumber.Ratio}}")
               + text("B5", "{{TNumber.Unknown}}", 1) + text("C5", "{{Other.Field}} {{tnumber.TITLE}}")
               + text("D5", "{{RxMD.N}}")
               + "</row><row r=\"6\">" + text("A6", "{{TNumber.Odd}}") + text("B6", "{{TNumber.Escape}}")
               + R"(<c r="C6" t="s"><v>3</v></c></row>)"
               + "<row r=\"8\">" + text("A8", "{{RxMD.N}}") + "</row></sheetData>";
    // RangeTable covers row 8 only, so A8 is filled from the table row, while D5's identical
    // placeholder lies outside the table and is emptied.
    t.definedNames = QStringLiteral(R"(<definedName name="RangeTable">Лист1!$A$8:$B$8</definedName>)");
    t.write(dir.filePath("t.xlsx"));

    // "Title" appears twice, at index 0 and at index 8. C5 expects "Протокол", the value at index
    // 0, not "second Title".
    const QStringList fields{"Title", "Person", "Unom", "Count", "Serial", "Ratio", "Odd", "Escape", "Title"};
    // Odd holds XML-special characters, control characters, U+FFFE and "]]>". Escape holds a
    // literal "_x0041_". Serial is text that only looks like a number.
    const QVariantList values{QStringLiteral("Протокол"), QStringLiteral("Иванов И. И."), 230.0, 3,
                              QStringLiteral("00123"), 0.1,
                              QStringLiteral("a<b & \"c\" 'd'\x01\x1f\tz\uFFFE]]>"),
                              QStringLiteral("_x0041_"), QStringLiteral("second Title")};
    int lists = 0;
    QList<int> asked;
    // Both callbacks capture by reference, so the counters record each call the engine makes.
    const ReportHeader h{[&] { ++lists; return fields; },
                         [&](int i) { asked << i; return values.value(i); }};
    // The arguments are template, output, header, table and position count. The table has one
    // column "N" and one row holding 5. An empty return means success.
    QCOMPARE(makeReport(dir.filePath("t.xlsx"), dir.filePath("out.xlsx"), h, {{"N"}, {{5}}}, 1), QString());
    // The controller's callbacks are defined by index: the list once, each value once, in order.
    QCOMPARE(lists, 1);
    // All nine indices are requested exactly once, including the repeated Title at 8.
    QCOMPARE(asked, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8}));

    const QJsonObject out = fixtures::dumpWorkbook(dir.filePath("out.xlsx"));
    // The dump reports a workbook it cannot read under "error", and its text becomes the failure
    // message.
    QVERIFY2(!out.contains("error"), qPrintable(out["error"].toString()));
    const struct
    {
        const char *ref;
        QJsonArray expected;
    } cases[] = {
        {"A1", string("Протокол")},                 // shared string
        {"B1", string("Протокол")},
        {"A2", string("Поверитель: Иванов И. И.")}, // placeholder in one rich text run
        {"A3", string("Иванов И. И.")},             // placeholder split over runs
        {"A4", number(230)},                         // alone and a number: a number
        {"B4", number(3)},
        {"C4", number(0.1)},
        {"D4", string("00123")},                     // a text that looks like a number stays text
        {"E4", string(" 230")},                      // not alone: text
        {"A5", string("U = 230 В, 0.1")},
        {"B5", {}},                                  // an unknown field: empty
        {"C5", string("{{Other.Field}} Протокол")}, // another source is left; names ignore case
        {"D5", {}},                                  // a table column outside the table: empty
        {"A6", string("a<b & \"c\" 'd'\tz]]>")},     // escaped; characters XML cannot hold dropped
        {"C6", string("plain text")},
        {"A8", number(5)},
    };
    // Pairing each reference with its value makes a failing comparison print which cell differs.
    for (const auto &c : cases)
        QCOMPARE(QJsonArray({c.ref, cell(out, "Лист1", c.ref)}), QJsonArray({c.ref, c.expected}));
    // Styles stay, and so does the rich text of a run that held a placeholder.
    QVERIFY(sheetOf(out, "Лист1")["cells"].toObject()["B1"].toArray()[2].toBool());
    // After filling, the rich text appears in the worksheet's own XML without the x prefix, and
    // the bold run is kept as it was.
    QVERIFY2(rawSheet(out).contains(QStringLiteral("<rPr><b/></rPr><t xml:space=\"preserve\">Поверитель: </t>")),
             qPrintable(rawSheet(out)));
    // The unknown field leaves B5 as an empty cell that still carries its bold style.
    QVERIFY(rawSheet(out).contains(QLatin1String(R"(<c r="B5" s="1"/>)")));
    // A literal "_x0041_" is written so a spreadsheet program shows it as typed, not as "A".
    QVERIFY(rawSheet(out).contains(QLatin1String("_x005F_x0041_")));
}

void TstReportEngine::repeatsTableRows_data()
{
    QTest::addColumn<int>("rows");
    // Zero rows exercises removing the table band, one keeps its size, and three grows it by four
    // rows.
    QTest::newRow("no table row") << 0;
    QTest::newRow("one table row") << 1;
    QTest::newRow("three table rows") << 3;
}

void TstReportEngine::repeatsTableRows()
{
    QFETCH(int, rows);
    QTemporaryDir dir;
    Template t;
    // Two template rows per table row (3-4); a total, a formula and shared formulas below.
    t.sheet1 = QStringLiteral(R"(<dimension ref="A1:E7"/><sheetData>)")
               + "<row r=\"1\">" + text("A1", "{{TNumber.Title}}") + "</row>"
               + "<row r=\"2\">" + text("A2", "№") + text("B2", "Значение") + "</row>"
               + "<row r=\"3\">" + text("A3", "{{RxMD.N}}") + text("B3", "{{RxMD.Value}}")
               + R"(<c r="C3"><f>B3*2</f><v>0</v></c>)" + text("D3", "{{TNumber.Title}}") + "</row>"
               + R"(<row r="4"><c r="A4"/>)" + text("B4", "{{RxMD.Text}}") + "</row>"
               + "<row r=\"5\">" + text("A5", "Итого") + R"(<c r="C5"><f>SUM(B3:B4)</f></c></row>)"
               + R"(<row r="6"><c r="C6"><f>C5+$C$5+A1</f></c></row>)"
               + R"(<row r="7"><c r="D7"><f t="shared" ref="D7:E7" si="0">C6*2</f></c><c r="E7"><f t="shared" si="0"/></c></row>)"
               + R"(</sheetData><mergeCells count="3"><mergeCell ref="A1:D1"/><mergeCell ref="A3:A4"/><mergeCell ref="A5:B5"/></mergeCells>)"
               + R"(<conditionalFormatting sqref="B3:B4 C5"><cfRule type="cellIs" dxfId="0" priority="1" operator="lessThan">)"
               + R"(<formula>$C$5</formula></cfRule></conditionalFormatting>)"
               + R"(<rowBreaks count="1" manualBreakCount="1"><brk id="5" max="16383" man="1"/></rowBreaks>)";
    // Sheet two refers to the band and to the total on Лист1. In C1, B3 has no sheet and so means
    // the second sheet's own cell, which must not move.
    t.sheet2 = QStringLiteral(R"(<sheetData><row r="1"><c r="A1"><f>Лист1!C5</f></c><c r="B1"><f>SUM(Лист1!B3:B4)</f></c>)"
                              R"(<c r="C1"><f>'Итоги листа'!A1+B3</f></c></row></sheetData>)");
    // The print area, the print titles (row 2, above the band), the band itself (A3:D4) and a name
    // for the total, each checked after the move.
    t.definedNames = QStringLiteral(R"(<definedName name="_xlnm.Print_Area" localSheetId="0">Лист1!$A$1:$E$7</definedName>)"
                                    R"(<definedName name="_xlnm.Print_Titles" localSheetId="0">Лист1!$2:$2</definedName>)"
                                    R"(<definedName name="RangeTable">Лист1!$A$3:$D$4</definedName>)"
                                    R"(<definedName name="Total">Лист1!$C$5</definedName>)");
    t.write(dir.filePath("t.xlsx"));

    // The values are given in the order of the columns N, Value and Text. For k = 0 the row is {1,
    // 0.5, "строка 1"}.
    ReportTable table{{"N", "Value", "Text"}, {}};
    for (int k = 0; k < rows; ++k)
        table.rows << QVariantList{k + 1, 0.5 * (k + 1), QStringLiteral("строка %1").arg(k + 1)};
    QCOMPARE(makeReport(dir.filePath("t.xlsx"), dir.filePath("out.xlsx"), header({"Title"}, {"Протокол"}), table, 1),
             QString());
    const QJsonObject out = fixtures::dumpWorkbook(dir.filePath("out.xlsx"));
    QVERIFY2(!out.contains("error"), qPrintable(out["error"].toString()));

    // The template spends two rows on one table row, so n rows take 2n and add 2(n−1). With 3 rows
    // g is 4 and the total moves to row 9. With 0 rows g is −2 and the total moves up to row 3.
    const int g = 2 * (rows - 1); // rows gained below the table
    const auto at = [](const char *col, int row) { return QString::fromLatin1(col) + QString::number(row); };
    for (int k = 0; k < rows; ++k) {
        // Copy k starts at 3 + 2k. Its formula refers to its own row, so the copy at row 7 holds
        // "=B7*2".
        const int r = 3 + 2 * k;
        QCOMPARE(cell(out, "Лист1", at("A", r)), number(k + 1));
        QCOMPARE(cell(out, "Лист1", at("B", r)), number(0.5 * (k + 1)));
        QCOMPARE(cell(out, "Лист1", at("B", r + 1)), string(QStringLiteral("строка %1").arg(k + 1)));
        QCOMPARE(cell(out, "Лист1", at("C", r)), formula(QStringLiteral("=B%1*2").arg(r)));
        QCOMPARE(cell(out, "Лист1", at("D", r)), string("Протокол"));
        QVERIFY(merges(out, "Лист1").contains(QStringLiteral("A%1:A%2").arg(r).arg(r + 1)));
    }
    QCOMPARE(cell(out, "Лист1", at("A", 5 + g)), string("Итого"));
    // The title merge stays above the band, the total's merge moves by g, and each copy adds its
    // own A:A merge over two rows.
    QStringList expectedMerges{"A1:D1", QStringLiteral("A%1:B%1").arg(5 + g)};
    for (int k = 0; k < rows; ++k)
        expectedMerges << QStringLiteral("A%1:A%2").arg(3 + 2 * k).arg(4 + 2 * k);
    expectedMerges.sort();
    QCOMPARE(merges(out, "Лист1"), expectedMerges);
    // The total covers every table row; with none, its range is gone as when rows are deleted.
    QCOMPARE(cell(out, "Лист1", at("C", 5 + g)),
             formula(rows ? QStringLiteral("=SUM(B3:B%1)").arg(4 + g) : QStringLiteral("=SUM(#REF!)")));
    // Both the relative and the absolute reference to C5 move with the row, while A1 above the
    // band stays. With 3 rows the formula reads "=C9+$C$9+A1".
    QCOMPARE(cell(out, "Лист1", at("C", 6 + g)), formula(QStringLiteral("=C%1+$C$%1+A1").arg(5 + g)));
    // The shared formula is expanded into one formula per cell. Moving right by one column turns
    // C6*2 into D6*2 in E, and both then shift by g.
    QCOMPARE(cell(out, "Лист1", at("D", 7 + g)), formula(QStringLiteral("=C%1*2").arg(6 + g)));
    QCOMPARE(cell(out, "Лист1", at("E", 7 + g)), formula(QStringLiteral("=D%1*2").arg(6 + g)));
    QCOMPARE(cell(out, "Итоги листа", "A1"), formula(QStringLiteral("=Лист1!C%1").arg(5 + g)));
    QCOMPARE(cell(out, "Итоги листа", "B1"),
             formula(rows ? QStringLiteral("=SUM(Лист1!B3:B%1)").arg(4 + g) : QStringLiteral("=SUM(Лист1!#REF!)")));
    // This formula names only its own sheet, and its unqualified B3 is on that sheet too, so it
    // stays as written.
    QCOMPARE(cell(out, "Итоги листа", "C1"), formula("='Итоги листа'!A1+B3"));
    QCOMPARE(leftovers(out), QStringList());

    const QJsonObject names = out["names"].toObject();
    // With no rows the band's range is gone, so the name becomes a #REF! reference, just as the
    // SUM over it does.
    QCOMPARE(names["RangeTable"].toString(), rows ? QStringLiteral("Лист1!$A$3:$D$%1").arg(4 + g) : QStringLiteral("Лист1!#REF!"));
    QCOMPARE(names["Total"].toString(), QStringLiteral("Лист1!$C$%1").arg(5 + g));
    const QJsonObject sheet = sheetOf(out, "Лист1");
    // The print area's end moves with everything below the band. The title row above it keeps its
    // reference.
    QCOMPARE(sheet["printArea"].toString(), QStringLiteral("$A$1:$E$%1").arg(7 + g));
    QCOMPARE(sheet["printTitleRows"].toString(), QStringLiteral("$2:$2"));
    // The manual break under row 5 moves to 5 + g, which is 9 with three rows and 3 with none.
    QCOMPARE(sheet["rowBreaks"].toArray(), QJsonArray({5 + g}));
    // Each copy repeats the B part of the conditional range. C5 moves by g, and so does the rule's
    // $C$5. The parts are joined by spaces, as in the template's sqref.
    QStringList formatted;
    for (int k = 0; k < rows; ++k)
        formatted << QStringLiteral("B%1:B%2").arg(3 + 2 * k).arg(4 + 2 * k);
    formatted << QStringLiteral("C%1").arg(5 + g);
    QCOMPARE(sheet["conditionalFormats"].toArray(),
             QJsonArray({QJsonArray{formatted.join(u' '), QJsonArray{QStringLiteral("$C$%1").arg(5 + g)}}}));
    QCOMPARE(dimension(out), QStringLiteral("A1:E%1").arg(7 + g));

    // The calculation chain is gone with every mention of it; the book recalculates on opening.
    QVERIFY(!out["parts"].toArray().contains(QStringLiteral("xl/calcChain.xml")));
    // The removal is checked in the raw content types and in the workbook relationships, not only
    // in the list of parts.
    const QJsonObject raw = out["rawParts"].toObject();
    QVERIFY(!raw["[Content_Types].xml"].toString().contains(QLatin1String("calcChain")));
    QVERIFY(!raw["xl/_rels/workbook.xml.rels"].toString().contains(QLatin1String("calcChain")));
    // With the chain gone, the workbook has to carry the flag that makes a spreadsheet program
    // recalculate every formula when it opens the file.
    QVERIFY(out["fullCalcOnLoad"].toBool());
}

void TstReportEngine::repeatsPositionColumns_data()
{
    QTest::addColumn<int>("positions");
    // These position counts push the total column to E, W and GU, covering one, two and three
    // letters through column().
    QTest::newRow("1 position") << 1;
    QTest::newRow("10 positions") << 10;
    QTest::newRow("100 positions") << 100;
}

void TstReportEngine::repeatsPositionColumns()
{
    QFETCH(int, positions);
    QTemporaryDir dir;
    Template t;
    // The position block is C:D (mean and deviation side by side, the head merged over both);
    // E is a total to its right; the table is row 4.
    t.sheet1 = QStringLiteral(R"(<dimension ref="A1:E4"/><cols><col min="1" max="2" width="5" customWidth="1"/>)"
                              R"(<col min="3" max="3" width="8" customWidth="1"/><col min="4" max="4" width="6" customWidth="1"/>)"
                              R"(<col min="5" max="5" width="12" customWidth="1"/></cols><sheetData>)")
               + "<row r=\"1\" spans=\"1:5\">" + text("A1", "{{TNumber.Title}}") + "</row>"
               + "<row r=\"2\" spans=\"1:5\">" + text("A2", "№") + text("C2", "Сч №{{#}}") + R"(<c r="D2"/>)"
               + text("E2", "Итог") + "</row>"
               + "<row r=\"3\" spans=\"1:5\">" + text("C3", "{{TNumber.NumCh#}}") + "</row>"
               + "<row r=\"4\" spans=\"1:5\">" + text("A4", "{{RxMD.N}}") + text("C4", "{{RxMD.Avg#}}")
               + text("D4", "{{RxMD.Sko#}}") + R"(<c r="E4"><f>COUNTIF(C4:D4,"x")</f></c></row>)"
               + R"(</sheetData><mergeCells count="3"><mergeCell ref="A1:E1"/><mergeCell ref="C2:D2"/>)"
               + R"(<mergeCell ref="C3:D3"/></mergeCells>)";
    // The position block spans head, serial and data rows (C2:D4). The table row A4:E4 crosses it,
    // so the block is widened and the table row copied at the same time.
    t.definedNames = QStringLiteral(R"(<definedName name="RangePositions">Лист1!$C$2:$D$4</definedName>)"
                                    R"(<definedName name="RangeTable">Лист1!$A$4:$E$4</definedName>)");
    t.write(dir.filePath("t.xlsx"));

    // The header and the table always carry 100 positions, and makeReport is told to use only the
    // first few of them.
    QStringList fields{"Title"};
    QVariantList values{QStringLiteral("Протокол")};
    ReportTable table{{"N"}, {}};
    for (int n = 1; n <= 100; ++n) {
        fields << QStringLiteral("NumCh%1").arg(n);
        values << QStringLiteral("№S%1").arg(n);
        table.columns << QStringLiteral("Avg%1").arg(n) << QStringLiteral("Sko%1").arg(n);
    }
    // Each row holds N followed by one pair per position. For row k and position n the pair is
    // "k.n" and "sk.n", for example "0.3" and "s0.3".
    for (int k = 0; k < 2; ++k) {
        QVariantList row{k + 1};
        for (int n = 1; n <= 100; ++n)
            row << QStringLiteral("%1.%2").arg(k).arg(n) << QStringLiteral("s%1.%2").arg(k).arg(n);
        table.rows << row;
    }
    QCOMPARE(makeReport(dir.filePath("t.xlsx"), dir.filePath("out.xlsx"), header(fields, values), table, positions),
             QString());
    const QJsonObject out = fixtures::dumpWorkbook(dir.filePath("out.xlsx"));
    QVERIFY2(!out.contains("error"), qPrintable(out["error"].toString()));

    // Each extra position adds the block's two columns. With 10 positions g is 18 and the total
    // lands in column 23, "W". With 100 positions g is 198, giving column 203, "GU".
    const int g = 2 * (positions - 1); // columns gained to the right of the block
    const QString total = column(5 + g);
    // The title merge, which covered A to E, now ends at the moved total column.
    QStringList expectedMerges{QStringLiteral("A1:%1").arg(total + "1")};
    const auto at = [](int col, int row) { return column(col) + QString::number(row); };
    for (int n = 1; n <= positions; ++n) {
        // Position n starts at column 3 + 2(n−1), so position 2 occupies E:F.
        const int c = 3 + 2 * (n - 1);
        // The "{{#}}" mark in each copied head becomes that position's number.
        QCOMPARE(cell(out, "Лист1", at(c, 2)), string(QStringLiteral("Сч №%1").arg(n)));
        QCOMPARE(cell(out, "Лист1", at(c, 3)), string(QStringLiteral("№S%1").arg(n)));
        for (int k = 0; k < 2; ++k) {
            QCOMPARE(cell(out, "Лист1", at(c, 4 + k)), string(QStringLiteral("%1.%2").arg(k).arg(n)));
            QCOMPARE(cell(out, "Лист1", at(c + 1, 4 + k)), string(QStringLiteral("s%1.%2").arg(k).arg(n)));
        }
        expectedMerges << QStringLiteral("%1:%2").arg(at(c, 2), at(c + 1, 2))
                       << QStringLiteral("%1:%2").arg(at(c, 3), at(c + 1, 3));
    }
    expectedMerges.sort();
    QCOMPARE(merges(out, "Лист1"), expectedMerges);
    QCOMPARE(cell(out, "Лист1", total + "2"), string("Итог"));
    // The COUNTIF range stretches over every pair. With 10 positions row 4 reads
    // "=COUNTIF(C4:V4,\"x\")", because column 4 + 18 is V.
    for (int r : {4, 5})
        QCOMPARE(cell(out, "Лист1", total + QString::number(r)),
                 formula(QStringLiteral("=COUNTIF(C%1:%2,\"x\")").arg(r).arg(column(4 + g) + QString::number(r))));
    QCOMPARE(leftovers(out), QStringList());
    // Title; №, the heads and the total's head; the serial numbers; two table rows of N, the
    // positions' pairs and the total.
    QCOMPARE(sheetOf(out, "Лист1")["cells"].toObject().size(),
             1 + (2 + positions) + positions + 2 * (1 + 2 * positions + 1));
    QCOMPARE(dimension(out), QStringLiteral("A1:%1").arg(total + "5"));

    // Widths: each position's pair repeated, the total's moved with it, nothing beyond.
    QMap<int, double> widths;
    // Each width entry is [first column, last column, width] and is expanded per column, so a
    // range split differently still compares equal.
    for (const QJsonValue &w : sheetOf(out, "Лист1")["widths"].toArray())
        for (int c = w[0].toInt(); c <= w[1].toInt(); ++c)
            widths[c] = w[2].toDouble();
    // Columns A and B keep their width and the total's width moves with it. Every pair repeats
    // widths 8 and 6, and no other column gets a width.
    QMap<int, double> expectedWidths{{1, 5}, {2, 5}, {5 + g, 12}};
    for (int n = 1; n <= positions; ++n) {
        expectedWidths[3 + 2 * (n - 1)] = 8;
        expectedWidths[4 + 2 * (n - 1)] = 6;
    }
    QCOMPARE(widths, expectedWidths);

    const QJsonObject names = out["names"].toObject();
    // The block's name ends at the last pair's second column and at row 5, the second copied table
    // row.
    QCOMPARE(names["RangePositions"].toString(), QStringLiteral("Лист1!$C$2:$%1$5").arg(column(4 + g)));
    QCOMPARE(names["RangeTable"].toString(), QStringLiteral("Лист1!$A$4:$%1$5").arg(total));
}

void TstReportEngine::refusesUnusableTemplates_data()
{
    QTest::addColumn<QString>("kind");
    // Every case should make makeReport return a message and leave the folder as it was. "missing"
    // writes no template at all.
    for (const char *kind : {"missing", "not a zip", "zip without a workbook", "broken worksheet", "no RangeTable",
                             "RangeTable on no sheet"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TstReportEngine::refusesUnusableTemplates()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // The template path contains a space and Cyrillic letters, and the message is expected to show
    // it with native separators.
    const QString path = dir.filePath(QStringLiteral("шаблон протокола.xlsx"));
    Template t;
    // The defaults form a usable template, and each case below spoils exactly one thing about it.
    t.sheet1 = QStringLiteral("<sheetData><row r=\"1\">") + text("A1", "{{RxMD.N}}") + "</row></sheetData>";
    t.definedNames = QStringLiteral(R"(<definedName name="RangeTable">Лист1!$A$1:$A$1</definedName>)");
    if (kind == "not a zip") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("PK not really a workbook") > 0);
    } else if (kind == "zip without a workbook") {
        QVERIFY(reports::writeZip(path, {{QStringLiteral("readme.txt"), "hello"}}).isEmpty());
    } else if (kind == "broken worksheet") {
        QList<reports::PackagePart> parts = t.parts();
        // With no second sheet the last part is sheet1. Cutting its final 20 bytes removes the
        // closing tags, so the XML no longer parses.
        parts.last().data.chop(20);
        QVERIFY(reports::writeZip(path, parts).isEmpty());
    } else if (kind == "no RangeTable") {
        t.definedNames = QStringLiteral(R"(<definedName name="Other">Лист1!$A$1</definedName>)");
        t.write(path);
    } else if (kind == "RangeTable on no sheet") {
        // The name points at a sheet the workbook does not have.
        t.definedNames = QStringLiteral(R"(<definedName name="RangeTable">Лист9!$A$1:$A$1</definedName>)");
        t.write(path);
    }
    // An earlier file of the output's name stays as it was; nothing else appears.
    const QString output = dir.filePath("out.xlsx");
    // A file written beforehand under the output name must keep its seven bytes when the report
    // fails.
    QFile earlier(output);
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
    earlier.close();
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);

    // The header is empty, so the failure cannot come from field lookups. It can only come from
    // the template.
    const QString message = makeReport(path, output, header({}, {}), {{"N"}, {{1}}}, 1);
    QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    // Comparing the whole file list catches any leftover partial or temporary output.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
}

void TstReportEngine::unwritableOutputLeavesNothing()
{
    QTemporaryDir dir;
    Template t;
    t.sheet1 = QStringLiteral("<sheetData><row r=\"1\">") + text("A1", "{{RxMD.N}}") + "</row></sheetData>";
    t.definedNames = QStringLiteral(R"(<definedName name="RangeTable">Лист1!$A$1:$A$1</definedName>)");
    t.write(dir.filePath("t.xlsx"));
    // The parent folder does not exist, so the output cannot be created and the message has to
    // name that path.
    const QString output = dir.filePath("no such folder/out.xlsx");
    const QString message = makeReport(dir.filePath("t.xlsx"), output, header({}, {}), {{"N"}, {{1}}}, 1);
    QVERIFY2(message.contains(QDir::toNativeSeparators(output)), qPrintable(message));
    // Only the template remains. The failed run created neither a folder nor a file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"t.xlsx"});
}

void TstReportEngine::keepsWhatDoesNotMove_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("moved"); // rows 3-4 repeated twice, a formula from outside the band
    // Rows up to 2 lie above the band and keep their lower case. c9 lies below it and moves by two
    // rows to C11, written in upper case.
    QTest::newRow("lower case kept") << "=sum(a1:b2)+c9" << "=sum(a1:b2)+C11";
    // The quoted string after a sheet name is no reference and stays as it is, while A5 below the
    // band moves to A7.
    QTest::newRow("sheet name before a string") << "=Лист1!\"x\"&A5" << "=Лист1!\"x\"&A7";
    QTest::newRow("quoted sheet before a string") << "='Итоги листа'!\"x\"" << "='Итоги листа'!\"x\"";
    // A range spanning the band stretches over both copies, so b4 becomes B6 and the whole
    // reference is written in upper case.
    QTest::newRow("range stretched") << "=SUM($b$3:b4)" << "=SUM($B$3:B6)";
}

// A template's own text stays as its author wrote it wherever nothing moves; nothing of a
// formula is ever dropped.
void TstReportEngine::keepsWhatDoesNotMove()
{
    QFETCH(QString, formula);
    QFETCH(QString, moved);
    // With an identity rewrite, every formula comes back character for character, whatever its
    // case or quoting.
    QCOMPARE(reports::rewriteFormula(formula, [](const reports::FormulaRef &r) { return r; }), formula);
    // As the data column notes, this band stands for rows 3-4 repeated twice, so anything below
    // row 4 moves down by two.
    const reports::Band band{reports::Band::Axis::Rows, 3, 4, 2};
    QCOMPARE(reports::moveFormula(formula, QStringLiteral("Лист1"), QStringLiteral("Лист1"), band, -1), moved);
}

void TstReportEngine::pageBreaksBetweenBlocks_data()
{
    using Blocks = std::vector<reports::pages::Block>;
    QTest::addColumn<Blocks>("blocks");
    QTest::addColumn<double>("titleHeight");
    QTest::addColumn<std::vector<int>>("breaks");
    // Pages of 100 points.
    QTest::newRow("all on one page") << Blocks{{1, 40}, {2, 60}} << 0.0 << std::vector<int>{};
    // 30 + 30 + 30 = 90 fits, and the block at row 8 would make 120, so it starts page two, where
    // 8 and 11 together take 60.
    QTest::newRow("a block that does not fit starts the next page")
        << Blocks{{1, 30}, {2, 30}, {5, 30}, {8, 30}, {11, 30}} << 0.0 << std::vector<int>{8};
    // Page one holds 10 + 45 + 45 = 100 exactly, so a block that fills the page precisely still
    // fits. Later pages reserve 10 for the title, so they hold only two blocks, starting at rows 8
    // and 14.
    QTest::newRow("title rows take room on later pages")
        << Blocks{{1, 10}, {2, 45}, {5, 45}, {8, 45}, {11, 45}, {14, 45}} << 10.0 << std::vector<int>{8, 14};
    // The 150-point block cannot share a page, so one break goes before it and another before the
    // block that follows.
    QTest::newRow("a block taller than a page stands alone")
        << Blocks{{1, 20}, {2, 150}, {9, 20}} << 0.0 << std::vector<int>{2, 9};
    // Row 2 begins a page because of its sheet break. Then 20 + 60 = 80 fits, and adding 30 would
    // make 110, so row 4 begins the next page.
    QTest::newRow("a break of the sheet begins a page")
        << Blocks{{1, 20}, {2, 20, true}, {3, 60}, {4, 30}} << 0.0 << std::vector<int>{2, 4};
}

void TstReportEngine::pageBreaksBetweenBlocks()
{
    QFETCH(std::vector<reports::pages::Block>, blocks);
    QFETCH(double, titleHeight);
    QFETCH(std::vector<int>, breaks);
    // Pages are 100 points tall, and the title height applies to every page after the first.
    QCOMPARE(reports::pages::breaksBefore(blocks, 100, titleHeight), breaks);
}

void TstReportEngine::tableRowCopiesStayOnOnePage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QJsonArray>("breaks");
    // A4 portrait, margins of 0.5" (769.9 pt of print height), rows of 20 pt: row 1, the
    // title row 2 repeated on every page, then copies of three rows (60 pt).
    const QString margins = QStringLiteral(R"(<pageMargins left="0.5" right="0.5" top="0.5" bottom="0.5" header="0.3" footer="0.3"/>)");
    // 35 = 2 + 11·3 is the last row of the eleventh copy, and 71 = 35 + 12·3 ends the twelfth copy
    // on page two.
    QTest::newRow("at full size")
        << QString(margins + R"(<pageSetup paperSize="9" orientation="portrait"/>)")
        << QJsonArray{35, 71}; // 11 copies on page 1, 12 on page 2, 7 on page 3
    // Columns twice the page's width: half size, twice the rows.
    QTest::newRow("fitted to the page width")
        << QString(R"(<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>)" + margins
                   + R"(<pageSetup paperSize="9" orientation="portrait" fitToWidth="1" fitToHeight="0"/>)")
        << QJsonArray{74};
    // When the sheet is fitted to one page tall, everything is shrunk onto that page, so the
    // engine adds no breaks at all.
    QTest::newRow("fitted to one page tall: it shrinks, no breaks")
        << QString(R"(<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>)" + margins
                   + R"(<pageSetup paperSize="9" orientation="portrait" fitToWidth="1" fitToHeight="1"/>)")
        << QJsonArray{};
}

void TstReportEngine::tableRowCopiesStayOnOnePage()
{
    QFETCH(QString, page);
    QFETCH(QJsonArray, breaks);
    QTemporaryDir dir;
    Template t;
    // sheetPr comes first in a worksheet, the page set-up after the merges.
    const qsizetype sheetPrEnd = page.indexOf(QLatin1String("</sheetPr>"));
    const QString sheetPr = sheetPrEnd < 0 ? QString() : page.left(sheetPrEnd + 10);
    // The four wide columns are what make the fitted-to-width case scale down. The merge A3:A5
    // joins one copy's three rows.
    t.sheet1 = sheetPr
               + QStringLiteral(R"(<sheetFormatPr defaultRowHeight="20"/><cols><col min="1" max="4" width="58.14" customWidth="1"/></cols><sheetData>)")
               + "<row r=\"1\">" + text("A1", "{{TNumber.Title}}") + "</row>"
               + "<row r=\"2\">" + text("A2", "№") + "</row>"
               + "<row r=\"3\">" + text("A3", "{{RxMD.N}}") + text("D3", "ср.") + "</row>"
               + "<row r=\"4\">" + text("D4", "СКО") + "</row>"
               + "<row r=\"5\">" + text("D5", "вывод") + "</row>"
               + "<row r=\"6\">" + text("A6", "Подпись") + "</row>"
               + R"(</sheetData><mergeCells count="1"><mergeCell ref="A3:A5"/></mergeCells>)"
               + page.mid(sheetPr.size())
               + R"(<headerFooter><oddFooter>&amp;P</oddFooter></headerFooter>)"
               + R"(<ignoredErrors><ignoredError sqref="A3:D5" numberStoredAsText="1"/></ignoredErrors>)";
    // Row 2 repeats on every page as the print title, and the band A3:D5 is copied once per table
    // row.
    t.definedNames = QStringLiteral(R"(<definedName name="_xlnm.Print_Titles" localSheetId="0">Лист1!$2:$2</definedName>)"
                                    R"(<definedName name="RangeTable">Лист1!$A$3:$D$5</definedName>)");
    t.write(dir.filePath("t.xlsx"));
    ReportTable table{{"N"}, {}};
    // Thirty rows give thirty copies of three rows each, covering rows 3 to 92.
    for (int k = 0; k < 30; ++k)
        table.rows << QVariantList{k + 1};
    QCOMPARE(makeReport(dir.filePath("t.xlsx"), dir.filePath("out.xlsx"), header({"Title"}, {"Протокол"}), table, 1),
             QString());
    const QJsonObject out = fixtures::dumpWorkbook(dir.filePath("out.xlsx"));
    QVERIFY2(!out.contains("error"), qPrintable(out["error"].toString()));
    // A break is numbered by the last row above it: each lies under a copy's third row.
    QCOMPARE(sheetOf(out, "Лист1")["rowBreaks"].toArray(), breaks);
    const QString raw = rawSheet(out);
    if (!breaks.isEmpty()) {
        // The row breaks have to be written after headerFooter and before ignoredErrors, keeping
        // the worksheet's element order when both neighbours are present.
        QVERIFY(raw.indexOf(QLatin1String("<rowBreaks")) > raw.indexOf(QLatin1String("<headerFooter")));
        QVERIFY(raw.indexOf(QLatin1String("<rowBreaks")) < raw.indexOf(QLatin1String("<ignoredErrors")));
        QVERIFY(raw.contains(QLatin1String(R"(max="16383" man="1")")));
    }
}

// Runs the tests without a GUI application. The class is declared in this file, so its moc output
// is included here.
QTEST_GUILESS_MAIN(TstReportEngine)
#include "tst_reportengine.moc"
