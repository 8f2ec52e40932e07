// The report engine: the template's package read whole, its workbook found through the
// package relationships, the position block and the table band repeated, the placeholders
// filled, and the package written whole to the output.
#include "report/ReportEngine.h"

#include "report/ReportPages.h"
#include "report/ReportSheet.h"
#include "report/OoxmlPackage.h"
#include "report/ZipPackage.h"
#include "common/LogCategories.h"

#include <QDir>
#include <QHash>

namespace {

using reports::Band;
using reports::Worksheet;
using reports::is;
using reports::relationshipsPart;
using reports::targetPart;
using reports::xml::Node;

// Paths in operator messages use the platform's own separators, so on Windows they read with
// backslashes.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Each message names the template. makeReport returns one of them as its failure text, and an
// empty text means success.
QString missingTemplate(const QString &path) { return QStringLiteral("Шаблон отчёта не найден: %1").arg(shown(path)); }
QString unreadableTemplate(const QString &path) { return QStringLiteral("Шаблон отчёта не читается: %1").arg(shown(path)); }
QString notWorkbook(const QString &path)
{
    return QStringLiteral("Шаблон отчёта не является книгой .xlsx: %1").arg(shown(path));
}
QString noTable(const QString &path)
{
    return QStringLiteral("В шаблоне отчёта нет диапазона RangeTable со строками листа: %1").arg(shown(path));
}
QString tooLarge(const QString &path)
{
    return QStringLiteral("Отчёт не помещается на лист шаблона: %1").arg(shown(path));
}

// Relationship types are URIs and only the part after the last '/' is compared. The slash keeps a
// longer word that merely ends in `kind` from matching.
bool endsWithType(const QString &type, QStringView kind)
{
    return type.endsWith(u'/' + kind.toString());
}

// Holds the parsed parts that makeReport edits in place. openWorkbook fills it, and makeReport
// stores each edited document back into `package` before the package is written.
struct Workbook
{
    reports::OoxmlPackage package;
    QString bookPart, bookRelsPart;
    Node book, bookRels, contentTypes;
    std::vector<Worksheet> sheets; ///< every sheet of the book in order; other kinds stay unnamed
    // The si entries of the shared strings part in their order, so a cell's shared-string index
    // picks its entry by position.
    std::vector<Node> sharedStrings;
    // Empty when the book has no calculation chain; recalculateOnLoad then only sets the
    // recalculation flag.
    QString calcChainPart;
    double fontSize = 11; ///< points, the styles' first font, the unit of column widths

    Node &bookRoot() { return *reports::xml::root(book); }

    // Sheets without a worksheet part are skipped, so a name pointing at such a sheet finds
    // nothing.
    Worksheet *sheetNamed(const QString &name)
    {
        for (Worksheet &s : sheets)
            if (!s.part.isEmpty() && s.name.compare(name, Qt::CaseInsensitive) == 0)
                return &s;
        return nullptr;
    }

    Node *definedNames() { return bookRoot().child(u"definedNames"); }

    /// The text of a defined name (names compare without regard to case); with `sheet`, only
    /// the name that sheet has of its own (a print area, print titles).
    std::optional<QString> definedName(const QString &name, const Worksheet *sheet = nullptr)
    {
        // localSheetId is the sheet's index among the book's sheets. wb.sheets keeps every sheet
        // in that order, parts or not, so the pointer difference gives it: the third sheet is "2".
        // Without `sheet`, the first name of that text matches whatever its scope.
        const QString local = sheet ? QString::number(sheet - sheets.data()) : QString();
        if (Node *names = definedNames())
            for (const Node &n : names->children)
                if (is(n, u"definedName") && n.attribute(QStringLiteral("name")).compare(name, Qt::CaseInsensitive) == 0
                    && (!sheet || n.attribute(QStringLiteral("localSheetId")) == local))
                    return n.innerText();
        return std::nullopt;
    }
};

/// The workbook of a package: its main part, sheets, shared strings and calculation chain.
std::optional<Workbook> openWorkbook(QList<reports::PackagePart> parts)
{
    Workbook wb;
    wb.package.parts = std::move(parts);
    // Both the content types and the root relationships must parse; otherwise makeReport reports
    // the template as not a workbook.
    const std::optional<Node> types = wb.package.parse(QStringLiteral("[Content_Types].xml"));
    const std::optional<Node> rootRels = wb.package.parse(QStringLiteral("_rels/.rels"));
    if (!types || !rootRels)
        return std::nullopt;
    wb.contentTypes = *types;
    // Targets from the root relationships resolve against the package root, hence the empty base
    // part. If several officeDocument relationships exist, the last one wins.
    for (const Node &r : reports::xml::root(*rootRels)->children)
        if (is(r, u"Relationship") && endsWithType(r.attribute(QStringLiteral("Type")), u"officeDocument"))
            wb.bookPart = targetPart(QString(), r.attribute(QStringLiteral("Target")));
    const std::optional<Node> book = wb.package.parse(wb.bookPart);
    // The book part must parse and have a workbook root element, or the package is refused.
    if (!book || reports::xml::root(*book)->localName() != u"workbook")
        return std::nullopt;
    wb.book = *book;
    wb.bookRelsPart = relationshipsPart(wb.bookPart);
    const std::optional<Node> bookRels = wb.package.parse(wb.bookRelsPart);
    if (!bookRels)
        return std::nullopt;
    wb.bookRels = *bookRels;

    QHash<QString, QString> worksheetParts; // relationship id -> part
    for (const Node &r : reports::xml::root(wb.bookRels)->children) {
        // External targets point outside the package and have no part to read.
        if (!is(r, u"Relationship") || r.attribute(QStringLiteral("TargetMode")) == u"External")
            continue;
        const QString type = r.attribute(QStringLiteral("Type"));
        // Every other target resolves relative to the workbook part's folder.
        const QString part = targetPart(wb.bookPart, r.attribute(QStringLiteral("Target")));
        if (endsWithType(type, u"worksheet"))
            worksheetParts.insert(r.attribute(QStringLiteral("Id")), part);
        else if (endsWithType(type, u"sharedStrings")) {
            const std::optional<Node> strings = wb.package.parse(part);
            // An unparsable shared strings part fails the whole open, since cells index into it.
            if (!strings)
                return std::nullopt;
            for (const Node &si : reports::xml::root(*strings)->children)
                if (is(si, u"si"))
                    wb.sharedStrings.push_back(si);
        } else if (endsWithType(type, u"calcChain")) {
            wb.calcChainPart = part;
        } else if (endsWithType(type, u"styles")) {
            // The styles' first font is the default font, and its size sets the digit width used
            // in page reckoning. A missing, unparsable or non-positive size keeps 11 points.
            const std::optional<Node> styles = wb.package.parse(part);
            const Node *fonts = styles ? reports::xml::root(*styles)->child(u"fonts") : nullptr;
            const Node *font = fonts ? fonts->child(u"font") : nullptr;
            const Node *size = font ? font->child(u"sz") : nullptr;
            bool ok = false;
            const double points = size ? size->attribute(QStringLiteral("val")).toDouble(&ok) : 0;
            if (ok && points > 0)
                wb.fontSize = points;
        }
    }

    // Sheets are taken in book order. A sheet whose relationship id names no worksheet keeps an
    // empty part, and every later loop skips it. A worksheet that fails to parse or lacks
    // sheetData fails the whole open.
    const Node *sheets = wb.bookRoot().child(u"sheets");
    if (!sheets)
        return std::nullopt;
    for (const Node &s : sheets->children) {
        if (!is(s, u"sheet"))
            continue;
        Worksheet sheet;
        sheet.name = s.attribute(QStringLiteral("name"));
        sheet.part = worksheetParts.value(s.prefixedAttribute(u"id"));
        if (!sheet.part.isEmpty()) {
            std::optional<Node> document = wb.package.parse(sheet.part);
            if (!document || !reports::xml::root(*document)->child(u"sheetData"))
                return std::nullopt;
            sheet.document = std::move(*document);
        }
        wb.sheets.push_back(std::move(sheet));
    }
    return wb;
}

/// The band a defined name marks on a worksheet of the book, with the sheet.
struct NamedBand
{
    Worksheet *sheet = nullptr;
    reports::Area area;
};

// Resolves a defined name, of any scope, to a band. Nothing is returned when the name is absent,
// its text is not a sheet area, or that sheet has no worksheet part.
std::optional<NamedBand> namedBand(Workbook &wb, const QString &name)
{
    const std::optional<QString> text = wb.definedName(name);
    const std::optional<reports::SheetArea> target = text ? reports::parseSheetArea(*text) : std::nullopt;
    Worksheet *sheet = target ? wb.sheetNamed(target->sheet) : nullptr;
    if (!sheet)
        return std::nullopt;
    return NamedBand{sheet, target->area};
}

/// Repeats a band through the whole book: its sheet, the references of the other sheets and
/// the defined names. False when the sheet would grow beyond its last row or column.
bool repeat(Workbook &wb, Worksheet &bandSheet, const Band &band,
            const std::function<void(Node &, int)> &onCopy = [](Node &, int) {})
{
    // The sheet's furthest used line, or the band's last line if that lies further, plus what the
    // copies add must stay within the axis limit. A two-row band with 50 copies adds 49 × 2 = 98
    // rows; zero or one copy adds nothing.
    const qint64 furthest = std::max(reports::sheet::extent(bandSheet.root(), band.axis), band.last);
    if (furthest + std::max<qint64>(0, qint64(band.copies - 1) * band.size()) > band.limit())
        return false;
    // Only the band's sheet gets the copies. Every other worksheet has only its references to that
    // sheet moved, so formulas across sheets follow the shifted lines.
    for (Worksheet &s : wb.sheets) {
        if (s.part.isEmpty())
            continue;
        if (&s == &bandSheet)
            reports::sheet::repeatBand(s, band, onCopy);
        else
            reports::sheet::moveReferences(s, bandSheet.name, band);
    }
    if (Node *names = wb.definedNames())
        for (Node &n : names->children) {
            if (!is(n, u"definedName"))
                continue;
            // A name local to a sheet passes that sheet's name, so its references to its own sheet
            // move too. A book-wide name passes an empty name, and so does a localSheetId out of
            // range.
            bool local = false;
            const int sheetIndex = n.attribute(QStringLiteral("localSheetId")).toInt(&local);
            const QString ownSheet = local && sheetIndex >= 0 && sheetIndex < int(wb.sheets.size())
                                         ? wb.sheets[std::size_t(sheetIndex)].name
                                         : QString();
            const QString moved = reports::moveFormula(n.innerText(), ownSheet, bandSheet.name, band, -1);
            // Each name's text is replaced by a single text node holding the moved formula.
            n.children = {Node::textNode(moved)};
        }
    return true;
}

/// How a sheet prints: its print area and the rows printed atop every page.
reports::pages::PrintSetup printSetup(Workbook &wb, Worksheet &sheet)
{
    reports::pages::PrintSetup setup;
    setup.defaultFontSize = wb.fontSize;
    if (const std::optional<QString> area = wb.definedName(QStringLiteral("_xlnm.Print_Area"), &sheet))
        if (const std::optional<reports::SheetArea> a = reports::parseSheetArea(*area))
            setup.printArea = a->area;
    // Titles may name columns too: "'Протокол'!$A:$B,'Протокол'!$11:$12".
    if (const std::optional<QString> titles = wb.definedName(QStringLiteral("_xlnm.Print_Titles"), &sheet))
        for (const QString &part : titles->split(u','))
            if (const std::optional<reports::SheetArea> a = reports::parseSheetArea(part); a && a->area.col2 == reports::MaxColumns)
                setup.titleRows = a->area;
    return setup;
}

/// Prints `columns` (whole columns) of `sheet` at the left of every page, beside the title rows
/// it has: "'Протокол'!$A:$O,'Протокол'!$11:$12".
void printTitleColumns(Workbook &wb, Worksheet &sheet, const reports::Area &columns)
{
    // The sheet name is quoted with its apostrophes doubled, the form formulas use: Sheet's
    // becomes 'Sheet''s'.
    const QString quoted = u'\'' + QString(sheet.name).replace(u'\'', QLatin1String("''")) + u'\'';
    QStringList parts{quoted + QStringLiteral("!$%1:$%2").arg(reports::columnName(columns.col1),
                                                             reports::columnName(columns.col2))};
    // Print titles belong to one sheet, so they are found and written with that sheet's index as
    // localSheetId.
    const QString local = QString::number(&sheet - wb.sheets.data());
    Node *names = wb.definedNames();
    Node *titles = nullptr;
    for (Node &n : names->children)
        if (is(n, u"definedName") && n.attribute(QStringLiteral("localSheetId")) == local
            && n.attribute(QStringLiteral("name")).compare(QLatin1String("_xlnm.Print_Titles"), Qt::CaseInsensitive) == 0)
            titles = &n;
    if (titles) { // its rows stay; columns it named give way to these
        for (const QString &part : titles->innerText().split(u','))
            if (const std::optional<reports::SheetArea> a = reports::parseSheetArea(part); a && a->area.col2 == reports::MaxColumns)
                parts << part;
    } else {
        // Without a Print_Titles name for this sheet, a new definedName element is appended with
        // the name and the sheet index.
        titles = &names->children.emplace_back(Node::element(names->sibling(u"definedName")));
        titles->attributes = {{QStringLiteral("name"), QStringLiteral("_xlnm.Print_Titles")},
                              {QStringLiteral("localSheetId"), local}};
    }
    // The columns come first, followed by any row parts kept from the old text, joined by commas.
    titles->children = {Node::textNode(parts.join(u','))};
}

/// The calculation chain lists formula cells by position: it is dropped, and the workbook
/// recalculates everything when opened.
void recalculateOnLoad(Workbook &wb)
{
    Node &book = wb.bookRoot();
    Node *calc = book.child(u"calcPr");
    if (!calc) {
        // calcPr comes after these in a workbook; a following element keeps its place.
        static const QStringList after{QStringLiteral("oleSize"),        QStringLiteral("customWorkbookViews"),
                                       QStringLiteral("pivotCaches"),    QStringLiteral("smartTagPr"),
                                       QStringLiteral("smartTagTypes"),  QStringLiteral("webPublishing"),
                                       QStringLiteral("fileRecoveryPr"), QStringLiteral("webPublishObjects"),
                                       QStringLiteral("extLst")};
        auto at = std::find_if(book.children.begin(), book.children.end(), [](const Node &c) {
            return c.isElement() && after.contains(c.localName().toString());
        });
        // The new calcPr goes before the first of those elements, or at the end when none is
        // present.
        at = book.children.insert(at, Node::element(book.sibling(u"calcPr")));
        calc = &*at;
    }
    // With fullCalcOnLoad the opening program recomputes every formula rather than showing the
    // cached results the template carried.
    calc->setAttribute(QStringLiteral("fullCalcOnLoad"), QStringLiteral("1"));

    if (wb.calcChainPart.isEmpty())
        return;
    // The chain is removed from three places: its part, its relationship from the book, and its
    // content-type override. That way nothing still refers to a part that is gone.
    const qsizetype chain = wb.package.indexOf(wb.calcChainPart);
    if (chain >= 0)
        wb.package.parts.removeAt(chain);
    std::erase_if(reports::xml::root(wb.bookRels)->children, [](const Node &r) {
        return is(r, u"Relationship") && endsWithType(r.attribute(QStringLiteral("Type")), u"calcChain");
    });
    // Override part names are absolute from the package root, hence the leading slash, and they
    // are compared without regard to case.
    const QString partName = u'/' + wb.calcChainPart;
    std::erase_if(reports::xml::root(wb.contentTypes)->children, [&](const Node &o) {
        return is(o, u"Override") && o.attribute(QStringLiteral("PartName")).compare(partName, Qt::CaseInsensitive) == 0;
    });
}

/// The values of the two sources: the header fields by name, the table row of a band copy.
class Sources
{
public:
    // Keys are lowercased so lookups ignore case. Of duplicate field or column names, the first
    // keeps its value or index.
    Sources(const ReportHeader &header, const ReportTable &table) : table_(table)
    {
        // fieldList is called once and fieldValue once per index, as ReportHeader promises. A
        // function left unset gives no fields or empty values.
        const QStringList fields = header.fieldList ? header.fieldList() : QStringList();
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant value = header.fieldValue ? header.fieldValue(i) : QVariant();
            const QString key = fields[i].toLower();
            if (!header_.contains(key))
                header_.insert(key, value);
        }
        for (int i = 0; i < table.columns.size(); ++i)
            if (!columns_.contains(table.columns[i].toLower()))
                columns_.insert(table.columns[i].toLower(), i);
    }

    /// The values seen from a cell of table row `row` (-1 outside the table).
    reports::PlaceholderValue forRow(int row) const
    {
        // TNumber looks up a header field, and an unknown field gives an empty QVariant. RxMD
        // reads a column of table row `row`. Any other source gives nothing, so its placeholder is
        // left as written.
        return [this, row](const QString &source, const QString &field) -> std::optional<QVariant> {
            if (source.compare(QLatin1String("TNumber"), Qt::CaseInsensitive) == 0)
                return header_.value(field.toLower());
            if (source.compare(QLatin1String("RxMD"), Qt::CaseInsensitive) != 0)
                return std::nullopt;
            const int col = columns_.value(field.toLower(), -1);
            // Outside the table (row -1), for an unknown column or for a row shorter than the
            // columns, an empty value comes back rather than nothing.
            if (row < 0 || row >= table_.rows.size() || col < 0 || col >= table_.rows[row].size())
                return QVariant();
            return table_.rows[row][col];
        };
    }

private:
    // Held by reference: this object, and every function forRow returns, must not outlive the
    // table passed in.
    const ReportTable &table_;
    QHash<QString, QVariant> header_;
    QHash<QString, int> columns_;
};

} // namespace

QString makeReport(const QString &templatePath, const QString &outputPath, const ReportHeader &header,
                   const ReportTable &table, int positions)
{
    // The whole template is read into memory, and each failure status has its own message. Nothing
    // touches the output until the final write.
    reports::ZipContents zip = reports::readZip(templatePath);
    switch (zip.status) {
    case reports::ZipContents::Status::Missing: return missingTemplate(templatePath);
    case reports::ZipContents::Status::Unreadable: return unreadableTemplate(templatePath);
    case reports::ZipContents::Status::NotZip: return notWorkbook(templatePath);
    case reports::ZipContents::Status::Ok: break;
    }
    std::optional<Workbook> opened = openWorkbook(std::move(zip.parts));
    if (!opened)
        return notWorkbook(templatePath);
    Workbook &wb = *opened;
    const std::optional<NamedBand> tableBand = namedBand(wb, QStringLiteral("RangeTable"));
    if (!tableBand)
        return noTable(templatePath);
    // RangePositions is optional. Without it `columns` stays empty, and no column block is
    // repeated or spread across pages.
    const std::optional<NamedBand> positionBand = namedBand(wb, QStringLiteral("RangePositions"));
    std::optional<Band> columns;

    // These run on every worksheet before any band is repeated, so the copies made below start
    // from their result.
    for (Worksheet &s : wb.sheets)
        if (!s.part.isEmpty()) {
            reports::sheet::numberCells(s.root());
            reports::sheet::inlinePlaceholders(s.root(), wb.sharedStrings);
            reports::sheet::unshareFormulas(s.root());
        }

    // The position columns first, so the table's template rows hold every position's cells.
    if (positionBand) {
        // A negative count of positions is taken as zero copies.
        columns = Band{Band::Axis::Columns, positionBand->area.col1, positionBand->area.col2, std::max(0, positions)};
        if (!repeat(wb, *positionBand->sheet, *columns,
                    [](Node &cell, int copy) { reports::sheet::numberPlaceholders(cell, copy + 1); }))
            return tooLarge(templatePath);
    }
    // One copy of the band per table row; with no rows, copies is 0.
    const Band rows{Band::Axis::Rows, tableBand->area.row1, tableBand->area.row2, int(table.rows.size())};
    if (!repeat(wb, *tableBand->sheet, rows))
        return tooLarge(templatePath);

    const Sources sources(header, table);
    // The value functions are built once: one for cells outside the table and one per table row.
    const reports::PlaceholderValue outside = sources.forRow(-1);
    std::vector<reports::PlaceholderValue> tableRows;
    for (int k = 0; k < rows.copies; ++k)
        tableRows.push_back(sources.forRow(k));
    for (Worksheet &s : wb.sheets) {
        if (s.part.isEmpty())
            continue;
        Node *data = s.root().child(u"sheetData");
        for (Node &row : data->children) {
            if (!is(row, u"row"))
                continue;
            const int r = row.attribute(QStringLiteral("r")).toInt();
            const int offset = r - rows.first;
            // A row belongs to the table when it lies on the band's sheet within copies × size
            // rows of the band's first row. Take a two-row band at row 10 and three table rows:
            // rows 10 to 15 qualify, and row 13 has offset 3, so it reads table row 3 / 2 = 1, the
            // second.
            const bool inTable = &s == tableBand->sheet && offset >= 0 && offset < rows.copies * rows.size();
            const reports::PlaceholderValue &value = inTable ? tableRows[std::size_t(offset / rows.size())] : outside;
            for (Node &cell : row.children)
                if (is(cell, u"c"))
                    reports::sheet::fillCell(cell, value);
        }
        // The dimension is updated after filling, since copies have widened the used range.
        reports::sheet::updateDimension(s.root());
        // Many positions go across pages wide, with the columns before them on every page.
        if (columns && &s == positionBand->sheet)
            if (const std::optional<reports::Area> titles = reports::pages::spreadAcrossPages(s.root(), *columns, printSetup(wb, s)))
                printTitleColumns(wb, s, *titles);
        // Row breaks are reckoned after the columns are spread on the same sheet, because the
        // scale that step sets changes the printable height used here.
        if (&s == tableBand->sheet)
            reports::pages::keepCopiesTogether(s.root(), rows, printSetup(wb, s));
        // The edited sheet document is written back into its part of the package.
        wb.package.store(s.part, s.document);
    }
    // recalculateOnLoad edits the book, its relationships and the content types, so those three
    // are stored after it.
    recalculateOnLoad(wb);
    wb.package.store(wb.bookPart, wb.book);
    wb.package.store(wb.bookRelsPart, wb.bookRels);
    wb.package.store(QStringLiteral("[Content_Types].xml"), wb.contentTypes);

    // Its words name the file and the reason ("Недостаточно места на диске").
    const QString failure = reports::writeZip(outputPath, wb.package.parts);
    if (failure.isEmpty())
        qCInfo(logReport).noquote() << QStringLiteral("Протокол: ") + QDir::toNativeSeparators(outputPath);
    else
        qCWarning(logReport).noquote() << QStringLiteral("Протокол %1 не записан: %2")
                                              .arg(QDir::toNativeSeparators(outputPath), failure);
    // Empty on success; otherwise writeZip's message naming the output and the reason.
    return failure;
}
