// The group protocol template GReport.xlsx as the build makes it: every placeholder names a
// header field or a table column of the controller's group protocol, the page is A4 landscape
// fitted to its width, and a stand of ten positions fills it with the right rows, columns,
// merges and defined names; pages end only between steps, and a stand of 100 prints readably
// across pages wide with the step's columns on each.
#include "bench/data/GroupProtocol.h"
#include "report/ProtocolTable.h"
#include "report/ReportEngine.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/PdfText.h"
#include "tests/fixtures/WorkbookDump.h"

#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace bench;

class TstGReport : public QObject
{
    Q_OBJECT
private slots:
    void placeholdersNameProtocolFields();
    void tenPositionsFillThePage();
    void stepsPrintWhole_data();
    void stepsPrintWhole();
};

namespace {

QString templatePath() { return fixtures::programPath(QStringLiteral("GReport.xlsx")); }

QJsonObject onlySheet(const QJsonObject &dump)
{
    const QJsonObject sheets = dump["sheets"].toObject();
    return sheets.size() == 1 ? sheets.begin()->toObject() : QJsonObject();
}

QString column(int col)
{
    QString name;
    for (; col > 0; col = (col - 1) / 26)
        name.prepend(QChar(u'A' + (col - 1) % 26));
    return name;
}

} // namespace

void TstGReport::placeholdersNameProtocolFields()
{
    const QJsonObject dump = fixtures::dumpWorkbook(templatePath());
    QVERIFY2(!dump.contains("error"), qPrintable(dump["error"].toString()));
    const QJsonObject sheet = onlySheet(dump);
    QVERIFY(!sheet.isEmpty());

    // A position's placeholders are numbered 1..countCH; a stand has up to 100 positions.
    const QStringList fields = protocol::headerFields(MaxPositions);
    const QStringList columns = reports::tableColumns();
    static const QRegularExpression placeholder(QStringLiteral(R"(\{\{(\w+)\.([\w#]+)\}\})"));
    QStringList unknown, used;
    const QJsonObject cells = sheet["cells"].toObject();
    for (auto c = cells.begin(); c != cells.end(); ++c)
        for (auto it = placeholder.globalMatch(c->toArray()[0].toString()); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            for (const QString &n : {QStringLiteral("1"), QString::number(MaxPositions)}) {
                const QString name = m.captured(2).replace(u'#', n);
                const bool known = m.captured(1) == u"TNumber" ? fields.contains(name)
                                   : m.captured(1) == u"RxMD"  ? columns.contains(name)
                                                               : false;
                if (!known)
                    unknown << c.key() + u'=' + m.captured();
            }
            used << m.captured(2);
        }
    QCOMPARE(unknown, QStringList());
    // Every header field a protocol prints, and the table's step columns and position values.
    for (const char *name : {"NumProtokol", "NumUst", "NumStend", "EntTest", "MakerTest", "Tip", "Ident", "Unom", "Inom",
                             "ReductRate", "Maker", "ClassT", "CenaDel", "Imax", "NumCh#", "NumPoint", "Mode",
                             "PersentU", "PersentI", "U", "I", "KM", "Angle", "TimeM", "TimeS", "MeasureMax",
                             "MeasureMin", "CountMeasure", "InverseTok", "MeasureAverage#", "MeasureSKO#", "Result#"})
        QVERIFY2(used.contains(QString::fromLatin1(name)), name);

    const QJsonObject page = sheet["page"].toObject();
    QCOMPARE(page["orientation"].toString(), QStringLiteral("landscape"));
    QCOMPARE(page["paperSize"].toInt(), 9);
    QCOMPARE(page["fitToWidth"].toInt(), 1);
    QCOMPARE(page["fitToHeight"].toInt(), 0);
    QVERIFY(page["fitToPage"].toBool());
    const QJsonObject names = dump["names"].toObject();
    QCOMPARE(names["RangeTable"].toString(), QStringLiteral("'Протокол'!$A$13:$P$15"));
    QCOMPARE(names["RangePositions"].toString(), QStringLiteral("'Протокол'!$P$11:$P$15"));
}

void TstGReport::tenPositionsFillThePage()
{
    constexpr int Positions = 10, Steps = 3;
    const QStringList fields = protocol::headerFields(Positions);
    const auto value = [&](int i) -> QVariant {
        const QString f = fields.value(i);
        if (f == u"NumProtokol")
            return QStringLiteral("ГРУППОВОЙ  ПРОТОКОЛ  ПОВЕРКИ  № 7  ОТ  13.12.2026");
        if (f == u"Unom")
            return 230.0;
        if (f == u"Inom")
            return 5.0;
        if (f == u"ReductRate")
            return 3200.0;
        if (f.startsWith(u"NumCh"))
            return QStringLiteral("№%1").arg(4000 + f.mid(5).toInt());
        return f + QStringLiteral(" text");
    };
    const QStringList columns = reports::tableColumns();
    ReportTable table{columns, {}};
    for (int s = 1; s <= Steps; ++s) {
        QVariantList row(columns.size());
        row[int(columns.indexOf("NumPoint"))] = s;
        row[int(columns.indexOf("Mode"))] = QStringLiteral("п");
        row[int(columns.indexOf("U"))] = 230.0;
        for (int n = 1; n <= Positions; ++n) {
            row[int(columns.indexOf(QStringLiteral("MeasureAverage%1").arg(n)))] = reports::errorValue(s + n / 1000.0);
            row[int(columns.indexOf(QStringLiteral("MeasureSKO%1").arg(n)))] =
                n == 5 ? QVariant(QStringLiteral("нет данных")) : reports::errorValue(0.01);
            row[int(columns.indexOf(QStringLiteral("Result%1").arg(n)))] = n == 4 ? QStringLiteral("Не Годен")
                                                                                 : QStringLiteral("-");
        }
        table.rows << row;
    }
    QTemporaryDir dir;
    const QString out = dir.filePath("Протокол стенд 1.xlsx");
    QCOMPARE(makeReport(templatePath(), out, {[&] { return fields; }, value}, table, Positions), QString());
    const QJsonObject dump = fixtures::dumpWorkbook(out);
    QVERIFY2(!dump.contains("error"), qPrintable(dump["error"].toString()));
    const QJsonObject sheet = onlySheet(dump);
    const QJsonObject cells = sheet["cells"].toObject();
    const auto at = [&](const QString &ref) { return cells[ref].toArray().at(0); };

    // The position columns P..Y, the last one Y; each step three rows from row 13 on.
    const QString last = column(16 + Positions - 1);
    QCOMPARE(at("A1").toString(), QStringLiteral("ГРУППОВОЙ  ПРОТОКОЛ  ПОВЕРКИ  № 7  ОТ  13.12.2026"));
    QCOMPARE(cells["D8"].toArray(), QJsonArray({230, "n", true})); // Uном, a number
    QCOMPARE(at("A4").toString(), QStringLiteral("Поверитель: EntTest text"));
    for (int n = 1; n <= Positions; ++n) {
        const QString c = column(16 + n - 1);
        QCOMPARE(at(c + "11").toString(), QStringLiteral("Сч №%1").arg(n));
        QCOMPARE(at(c + "12").toString(), QStringLiteral("№%1").arg(4000 + n));
        QVERIFY2(!sheet["wrapped"].toArray().contains(c + "12"), "a serial number on one line");
        for (int s = 1; s <= Steps; ++s) {
            const int r = 13 + 3 * (s - 1);
            // Means and deviations are numbers shown with three decimals; words stay texts.
            const QString mean = c + QString::number(r), sko = c + QString::number(r + 1);
            QCOMPARE(cells[mean].toArray().at(1).toString(), QStringLiteral("n"));
            QCOMPARE(at(mean).toDouble(), s + n / 1000.0);
            QCOMPARE(sheet["formats"].toObject()[mean].toString(), QStringLiteral("0.000"));
            QCOMPARE(at(sko), n == 5 ? QJsonValue("нет данных") : QJsonValue(0.01));
            QCOMPARE(cells[sko].toArray().at(1).toString(), n == 5 ? QStringLiteral("s") : QStringLiteral("n"));
            QCOMPARE(at(c + QString::number(r + 2)).toString(), n == 4 ? QStringLiteral("Не Годен") : QStringLiteral("-"));
        }
    }
    for (int s = 1; s <= Steps; ++s) {
        const int r = 13 + 3 * (s - 1);
        QCOMPARE(at("A" + QString::number(r)).toDouble(), double(s));
        QCOMPARE(at("O" + QString::number(r + 2)).toString(), QStringLiteral("вывод"));
        const QJsonArray merges = sheet["merges"].toArray();
        for (const char *c : {"A", "E", "N"})
            QVERIFY(merges.contains(QStringLiteral("%1%2:%1%3").arg(c).arg(r).arg(r + 2)));
    }
    QVERIFY(sheet["merges"].toArray().contains(QStringLiteral("A1:%1").arg(last + "1")));
    const int growth = 3 * (Steps - 1); // rows added below the template's table rows 13-15
    QCOMPARE(at("A" + QString::number(17 + growth)).toString(), QStringLiteral("MakerTest text"));
    QCOMPARE(at("A" + QString::number(19 + growth)).toString(), QStringLiteral("Подпись ____________"));

    const QJsonObject names = dump["names"].toObject();
    QCOMPARE(names["RangeTable"].toString(), QStringLiteral("'Протокол'!$A$13:$%1$%2").arg(last).arg(15 + growth));
    QCOMPARE(names["RangePositions"].toString(), QStringLiteral("'Протокол'!$P$11:$%1$%2").arg(last).arg(15 + growth));
    QCOMPARE(sheet["printArea"].toString(), QStringLiteral("$A$1:$%1$%2").arg(last).arg(19 + growth));
    QCOMPARE(sheet["printTitleRows"].toString(), QStringLiteral("$11:$12"));
    // Every position column as wide as the template's one.
    for (const QJsonValue &w : sheet["widths"].toArray())
        if (w[1].toInt() >= 16)
            QCOMPARE(QJsonArray({w[0], w[1], w[2]}), QJsonArray({16, 16 + Positions - 1, w[2]}));
    for (auto c = cells.begin(); c != cells.end(); ++c)
        QVERIFY2(!c->toArray()[0].toString().contains(QLatin1String("{{")), qPrintable(c.key()));
}

void TstGReport::stepsPrintWhole_data()
{
    QTest::addColumn<int>("positions");
    QTest::addColumn<int>("steps");
    QTest::newRow("10 positions") << 10 << 40;
    QTest::newRow("100 positions") << 100 << 120;
}

void TstGReport::stepsPrintWhole()
{
    QFETCH(int, positions);
    QFETCH(int, steps);
    const int Positions = positions, Steps = steps;
    const QStringList fields = protocol::headerFields(Positions);
    const auto value = [&](int i) -> QVariant {
        const QString f = fields.value(i);
        if (f.startsWith(u"NumCh")) // serial numbers of 15 characters
            return QStringLiteral("7100%1").arg(f.mid(5).toInt() * 1234567, 11, 10, QLatin1Char('0'));
        return f + QStringLiteral(" text");
    };
    const QStringList columns = reports::tableColumns();
    ReportTable table{columns, {}};
    for (int s = 1; s <= Steps; ++s) {
        QVariantList row(columns.size());
        row[int(columns.indexOf("NumPoint"))] = s;
        row[int(columns.indexOf("Mode"))] = s % 10 ? QStringLiteral("п") : QStringLiteral("с/у1");
        row[int(columns.indexOf("TimeM"))] = s % 10 ? QStringLiteral("2") : QStringLiteral("Энергия, кВт*ч");
        for (int n = 1; n <= Positions; ++n) {
            row[int(columns.indexOf(QStringLiteral("MeasureAverage%1").arg(n)))] = reports::errorValue(-0.5 + n / 100.0);
            row[int(columns.indexOf(QStringLiteral("MeasureSKO%1").arg(n)))] = reports::errorValue(0.012);
            row[int(columns.indexOf(QStringLiteral("Result%1").arg(n)))] = reports::Fit;
        }
        table.rows << row;
    }
    QTemporaryDir dir;
    const QString out = dir.filePath("stand.xlsx");
    QCOMPARE(makeReport(templatePath(), out, {[&] { return fields; }, value}, table, Positions), QString());
    const QJsonObject sheet = onlySheet(fixtures::dumpWorkbook(out));
    QVERIFY(!sheet.isEmpty());
    // Pages end only between steps (rows 13-15 are the first step; a break is numbered by the
    // last row above it).
    const QJsonArray breaks = sheet["rowBreaks"].toArray();
    QVERIFY(!breaks.isEmpty());
    for (const QJsonValue &b : breaks)
        QVERIFY2((b.toInt() + 1 - 13) % 3 == 0 && b.toInt() < 13 + 3 * Steps, qPrintable(QString::number(b.toInt())));
    QVERIFY(!sheet["wrapped"].toArray().contains(column(16 + Positions - 1) + "12"));

    // A small stand stays one page wide. Many positions go across pages at a scale that prints
    // the 8 pt text at about 7 pt: the step's columns A-O on every page beside the table head,
    // pages parted only between positions, each as full as the first.
    const QJsonObject page = sheet["page"].toObject();
    const QJsonArray colBreaks = sheet["colBreaks"].toArray();
    constexpr int FirstPosition = 16; // P
    const int lastPosition = FirstPosition + Positions - 1;
    int perPage = Positions;
    if (Positions <= 10) {
        QVERIFY(page["fitToPage"].toBool());
        QCOMPARE(colBreaks, QJsonArray());
        QCOMPARE(sheet["printTitleCols"].toString(), QStringLiteral("None"));
    } else {
        QVERIFY(!page["fitToPage"].toBool());
        const int scale = page["scale"].toInt();
        QVERIFY2(8 * scale >= 680 && scale <= 100, qPrintable(QString::number(scale)));
        QCOMPARE(sheet["printTitleCols"].toString(), QStringLiteral("$A:$O"));
        QCOMPARE(sheet["printTitleRows"].toString(), QStringLiteral("$11:$12"));
        QVERIFY(!colBreaks.isEmpty());
        perPage = colBreaks[0].toInt() + 1 - FirstPosition;
        QVERIFY2(perPage >= 5, qPrintable(QString::number(perPage)));
        for (int k = 0; k < colBreaks.size(); ++k)
            QCOMPARE(colBreaks[k].toInt(), FirstPosition - 1 + (k + 1) * perPage);
        QVERIFY(lastPosition - colBreaks.last().toInt() <= perPage);
        // The protocol's title keeps to the columns every page prints.
        QVERIFY(sheet["merges"].toArray().contains(QStringLiteral("A1:O1")));
    }

    // As a spreadsheet program prints it, when one is at hand: every page holds whole steps,
    // each with its mean, deviation and verdict rows, under the step's columns and the heads of
    // its positions; every position prints on one run of pages down the steps.
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        QSKIP("no soffice to print the workbook with");
    QProcess convert;
    convert.start(office, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath("office"),
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                           QStringLiteral("--outdir"), dir.path(), out});
    QVERIFY(convert.waitForFinished(300000));
    const QStringList pages = fixtures::pdfPages(dir.filePath("stand.pdf"));
    const int across = int(colBreaks.size()) + 1, down = int(breaks.size()) + 1;
    QCOMPARE(pages.size(), across * down);
    static const QRegularExpression head(QStringLiteral("Сч №(\\d+)"));
    QMap<int, int> headed; // position -> pages that print its head
    int printed = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QString &text = pages[p];
        QVERIFY2(text.contains(QStringLiteral("Нагрузка")) && text.contains(QStringLiteral("Пределы")),
                 qPrintable(QStringLiteral("page %1").arg(p + 1)));
        const int onPage = int(text.count(QStringLiteral("ср.")));
        QCOMPARE(int(text.count(QStringLiteral("СКО"))), onPage);
        QCOMPARE(int(text.count(QStringLiteral("вывод"))), onPage);
        printed += onPage;
        QList<int> numbers;
        for (auto it = head.globalMatch(text); it.hasNext();)
            numbers << it.next().captured(1).toInt();
        // Pages go down the steps first, then on to the next positions.
        const int first = 1 + p / down * perPage;
        QCOMPARE(numbers.value(0), first);
        QCOMPARE(numbers.size(), std::min(perPage, Positions - first + 1));
        for (const int n : numbers)
            ++headed[n];
    }
    QCOMPARE(printed, Steps * across);
    QCOMPARE(headed.size(), Positions);
    for (auto h = headed.begin(); h != headed.end(); ++h)
        QCOMPARE(h.value(), down);
}

QTEST_GUILESS_MAIN(TstGReport)
#include "tst_greport.moc"
