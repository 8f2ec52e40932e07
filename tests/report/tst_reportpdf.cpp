// A protocol written as PDF from the header record and table its workbook is made from, read
// back with pdftotext: the header texts, every meter's values and serial number exactly once
// (also when the meters go on in a further part of the table), steps going on to further
// pages under their titles, a file that cannot be written named and left absent; where the
// PDF goes beside a workbook, and the registry value that asks for it.
#include "common/ProtocolSettings.h"
#include "common/RegistryIni.h"
#include "report/ReportPdf.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/PdfText.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// A header record of these fields and values, as a builder answers the engine.
ReportHeader header(const QList<QPair<QString, QVariant>> &fields)
{
    ReportHeader h;
    h.fieldList = [fields] {
        QStringList names;
        for (const auto &f : fields)
            names << f.first;
        return names;
    };
    h.fieldValue = [fields](int index) { return fields.value(index).second; };
    return h;
}

QList<QPair<QString, QVariant>> typeFields(const QString &title, const QString &stand)
{
    return {{"NumProtokol", title},
            {"NumUst", "установка типа TK710, № 12 (свидетельство о поверке № 345 от 01.02.2026, срок действия до 01.02.2027)."},
            {"NumStend", stand},
            {"EntTest", "ЦСМ Поверка"},
            {"MakerTest", "Поверку произвел: Иванов И. И."},
            {"Tip", "СЭО-101"},
            {"Ident", "5(60) А"},
            {"Unom", 230.0},
            {"Inom", 5.0},
            {"ReductRate", 3200.0},
            {"Maker", "Завод Счётчик"},
            {"ClassT", 1.0},
            {"CenaDel", 0.1},
            {"Imax", 60.0}};
}

/// The report table's columns, named as the builders name them.
QStringList columns(int positions)
{
    QStringList c{"PIndex", "NumPoint", "PersentU", "PersentI", "U",          "I",    "KM",        "Angle",
                  "TimeS",  "TimeM",    "MeasureMax", "MeasureMin", "CountMeasure", "Mode", "InverseTok"};
    for (const char *stem : {"MeasureSKO", "MeasureAverage", "Result"})
        for (int n = 1; n <= positions; ++n)
            c << QString::fromLatin1(stem) + QString::number(n);
    return c;
}

/// A step row of `positions` meters; meter n's mean is -0.0n·step, its deviation 0.00n.
QVariantList stepRow(int step, int positions, const QString &timeM)
{
    QVariantList row{step, step, 100.0, 10.0, 230.0 * 0.25, 0.5 * 1.1, "0.5 L", 60.0, "15", timeM, 1.0, -1.0, 5, "п", "нет"};
    for (int n = 1; n <= positions; ++n)
        row << QStringLiteral("0.00%1").arg(n);
    for (int n = 1; n <= positions; ++n)
        row << QStringLiteral("-%1.%2").arg(step).arg(n, 2, 10, QLatin1Char('0'));
    for (int n = 1; n <= positions; ++n)
        row << (n == 2 ? "Не Годен" : "Годен");
    return row;
}

/// The text is there, spaces apart: a reader of the page sees no difference between one
/// space and two.
bool holds(const QString &page, const char *text)
{
    return page.simplified().contains(QString::fromUtf8(text).simplified());
}

int occurrences(const QStringList &pages, const QString &text)
{
    int count = 0;
    for (const QString &page : pages)
        count += int(page.count(text));
    return count;
}

} // namespace

class TstReportPdf : public QObject
{
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale::c()); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void numbersAsTheProtocolPrintsThem_data();
    void numbersAsTheProtocolPrintsThem();
    void groupProtocolHoldsTheHeaderAndEveryMeterOnce();
    void stepsGoOnToFurtherPagesUnderTheirTitles();
    void singleProtocolNamesTheMeterAndItsConclusion();
    void aFileThatCannotBeWrittenIsNamed();
    void besideTheWorkbookWhenAskedFor();
};

void TstReportPdf::numbersAsTheProtocolPrintsThem_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("binary noise") << "C" << QVariant(230.0 * 0.05) << "11.5";
    QTest::newRow("whole") << "C" << QVariant(11.000000000000002) << "11";
    QTest::newRow("small") << "C" << QVariant(0.0000001) << "0.0000001";
    QTest::newRow("negative zero") << "C" << QVariant(-0.0) << "0";
    QTest::newRow("no grouping") << "C" << QVariant(12345.5) << "12345.5";
    QTest::newRow("regional") << "ru_RU" << QVariant(-0.125) << "-0,125";
    QTest::newRow("integer") << "ru_RU" << QVariant(3200) << "3200";
    QTest::newRow("text kept") << "ru_RU" << QVariant("0.120") << "0.120";
}

void TstReportPdf::numbersAsTheProtocolPrintsThem()
{
    QFETCH(QString, locale);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(reports::protocolText(value), text);
}

void TstReportPdf::groupProtocolHoldsTheHeaderAndEveryMeterOnce()
{
    // Twelve meters do not fit beside the steps on one page width: the table goes on with
    // the further meters under the step number and kind.
    constexpr int positions = 12;
    QList<QPair<QString, QVariant>> fields = typeFields("ГРУППОВОЙ  ПРОТОКОЛ  ПОВЕРКИ  № 7  ОТ  01.03.2026", "Стенд №2");
    for (int n = 1; n <= positions; ++n)
        fields << qMakePair(QStringLiteral("NumCh%1").arg(n), QVariant(QStringLiteral("№S%1").arg(n, 2, 10, QLatin1Char('0'))));
    const ReportTable table{columns(positions), {stepRow(1, positions, "1:00"), stepRow(2, positions, "2:00")}};
    QTemporaryDir dir;
    const QString path = dir.filePath("group.pdf");
    QCOMPARE(reports::makeProtocolPdf(path, reports::ProtocolLayout::Group, header(fields), table, positions), QString());

    const QStringList pages = fixtures::pdfPages(path);
    QVERIFY(!pages.isEmpty());
    const QString all = pages.join('\n');
    for (const char *text : {"ГРУППОВОЙ  ПРОТОКОЛ  ПОВЕРКИ  № 7  ОТ  01.03.2026", "свидетельство о поверке № 345",
                             "Стенд №2", "Поверитель: ЦСМ Поверка", "Тип счётчика: СЭО-101", "Идентификатор: 5(60) А",
                             "Uном 230 В", "Iном 5 А", "Imax 60 А", "Постоянная 3200", "Цена деления 0.1",
                             "Поверку произвел: Иванов И. И.", "Подпись"})
        QVERIFY2(holds(all, text), text);
    // The step's values with the numbers' binary noise gone (57.5 V, 0.55 A).
    QVERIFY(all.contains("57.5") && all.contains("0.55") && all.contains("0.5 L"));
    for (int n = 1; n <= positions; ++n) {
        const QString serial = QStringLiteral("№S%1").arg(n, 2, 10, QLatin1Char('0'));
        QCOMPARE(occurrences(pages, serial), 1);
        for (int step : {1, 2})
            QCOMPARE(occurrences(pages, QStringLiteral("-%1.%2").arg(step).arg(n, 2, 10, QLatin1Char('0'))), 1);
    }
    QCOMPARE(occurrences(pages, "Не Годен"), 2);
    QVERIFY(!all.contains("Сч №13"));
}

void TstReportPdf::stepsGoOnToFurtherPagesUnderTheirTitles()
{
    constexpr int steps = 90;
    ReportTable table{columns(1), {}};
    for (int s = 1; s <= steps; ++s)
        table.rows << stepRow(s, 1, QStringLiteral("t%1").arg(s, 3, 10, QLatin1Char('0')));
    QTemporaryDir dir;
    const QString path = dir.filePath("single.pdf");
    QList<QPair<QString, QVariant>> fields = typeFields("ПРОТОКОЛ  ПОВЕРКИ  № 8  ОТ  01.03.2026", "Стенд №1");
    fields << qMakePair(QStringLiteral("NumCh1"), QVariant("0001")) << qMakePair(QStringLiteral("Total"), QVariant("Годен"));
    QCOMPARE(reports::makeProtocolPdf(path, reports::ProtocolLayout::Single, header(fields), table, 1), QString());

    const QStringList pages = fixtures::pdfPages(path);
    QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
    for (const QString &page : pages)
        // The titles may wrap in their cells, as the fonts of the machine make them.
        QVERIFY2(page.contains("Погрешность") && page.contains("Пределы"), qPrintable(page.left(600)));
    for (int s = 1; s <= steps; ++s)
        QCOMPARE(occurrences(pages, QStringLiteral("t%1").arg(s, 3, 10, QLatin1Char('0'))), 1);
    QVERIFY(pages.last().contains("Подпись"));
}

void TstReportPdf::singleProtocolNamesTheMeterAndItsConclusion()
{
    QList<QPair<QString, QVariant>> fields = typeFields("ПРОТОКОЛ  ПОВЕРКИ  № 9  ОТ  01.03.2026", "Стенд №3");
    fields << qMakePair(QStringLiteral("NumCh1"), QVariant("0123456")) << qMakePair(QStringLiteral("Total"), QVariant("Не годен"))
           << qMakePair(QStringLiteral("NumPos"), QVariant("4"));
    QVariantList sensitivity{1, 3, 100.0, 0.4, 230.0, 0.02, "1", 0.0, "30", "2", 0.0, 0.0, 0, "ч", "нет"};
    sensitivity << "Есть" << "Есть" << QString();
    const ReportTable table{columns(1), {sensitivity, stepRow(4, 1, "1:00")}};
    QTemporaryDir dir;
    const QString path = dir.filePath("single.pdf");
    QCOMPARE(reports::makeProtocolPdf(path, reports::ProtocolLayout::Single, header(fields), table, 1), QString());

    const QString all = fixtures::pdfPages(path).join('\n');
    for (const char *text : {"ПРОТОКОЛ  ПОВЕРКИ  № 9  ОТ  01.03.2026", "Заводской №: 0123456",
                             "Место поверки: Стенд №3, место 4", "Заключение: Не годен", "Есть", "-4.01", "0.001"})
        QVERIFY2(holds(all, text), text);
}

void TstReportPdf::aFileThatCannotBeWrittenIsNamed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("нет такой папки/protocol.pdf");
    const QString failure = reports::makeProtocolPdf(path, reports::ProtocolLayout::Group,
                                                     header(typeFields("ПРОТОКОЛ", "Стенд №1")), {columns(1), {}}, 1);
    QVERIFY(failure.startsWith("Файл " + QDir::toNativeSeparators(path) + " не записан: "));
    QVERIFY(!QFile::exists(path));
}

void TstReportPdf::besideTheWorkbookWhenAskedFor()
{
    QTemporaryDir dir;
    const QString workbook = dir.filePath("Групповой протокол № 7, стенд 1.xlsx");
    QCOMPARE(reports::pdfPathBeside(workbook), dir.filePath("Групповой протокол № 7, стенд 1.pdf"));
    QFile taken(dir.filePath("Групповой протокол № 7, стенд 1.pdf"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    QCOMPARE(reports::pdfPathBeside(workbook), dir.filePath("Групповой протокол № 7, стенд 1 (2).pdf"));

    fixtures::TempRegistry reg;
    QVERIFY(!reports::pdfBesideWorkbook(reg.registry())); // none unless asked for
    for (const auto &[value, asked] : {std::pair{"1", true}, std::pair{"0", false}, std::pair{"yes", false}}) {
        QVERIFY(reg.registry().writeString(ProtocolSettings::Key, "protocolPdf", value));
        QCOMPARE(reports::pdfBesideWorkbook(reg.registry()), asked);
    }
}

QTEST_MAIN(TstReportPdf)
#include "tst_reportpdf.moc"
