// The protocols of the database program made from archived runs: the group protocol (one
// workbook per stand of the run that has results, from GReport.xlsx) and the protocol of one
// meter (Report.xlsx), both into "Протоколы" of the working folder and numbered from the
// protocol data panel. The archive is written as the controller writes it; the workbooks are
// read back with openpyxl, on a system with Russian regional settings.
#include "base/data/ReadDataSet.h"
#include "base/reports/SFDataProt.h"
#include "common/Database.h"
#include "common/ProtocolSettings.h"
#include "common/SqlDialect.h"
#include "tests/fixtures/BaseWindow.h"
#include "tests/fixtures/WorkbookReader.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <QTest>

#include <cmath>

namespace {

/// One error point result of a meter.
struct Reading
{
    int point;
    double mean;
    double sko = 0.012;
};

/// A meter as the controller archives it. The test it ran: error points 1 (Ib), 3 (10 % Ib,
/// 0.5 L, reverse current) and 4 (5 % Ib), sensitivity at 2, creep at 5, the register of
/// tariff 1 at 6 (ended by 0.5 kWh) and of tariff 2 at 7 (2 min 15 s).
struct Meter
{
    int stand;
    int position;
    QString number;
    QList<Reading> readings;
    int sensitivity = 1, creep = 2, register1 = 1, register2 = 0;
    QVariant total = 1;
    bool register1Judged = true; ///< false: carried out, no verdict given (code 0)
};

QString columnName(int column) // 1 = A
{
    QString name;
    for (; column > 0; column = (column - 1) / 26)
        name.prepend(QChar(u'A' + (column - 1) % 26));
    return name;
}

struct Archive : fixtures::BaseWindow
{
    QVariant run;
    QMap<QString, QVariant> positionKeys; ///< "stand-position" -> TPositionCH.PIndex

    /// Protocols are only saved; auto-increment on, starting from 7.
    Archive()
    {
        auto reg = registry();
        reg->writeString(ProtocolSettings::Key, QStringLiteral("openProtocol"), QStringLiteral("0"));
        reg->writeString(ProtocolSettings::Key, QStringLiteral("eautoInc"), QStringLiteral("1"));
        reg->writeString(ProtocolSettings::Key, QStringLiteral("enumProt"), QStringLiteral("7"));
        reg->writeString(ProtocolSettings::Key, QStringLiteral("PPover"), QStringLiteral("ЦСМ"));
        reg->writeString(ProtocolSettings::Key, QStringLiteral("MakerPov"), QStringLiteral("Иванов И. И."));
        useTemplate(QStringLiteral("GReport.xlsx"));
        useTemplate(QStringLiteral("Report.xlsx"));
    }
    /// The archived run, then the program started on it with that run current and a Russian
    /// system's regional settings.
    bool startOn(const QList<Meter> &meters)
    {
        if (!write(meters) || !start())
            return false;
        QLocale russian(QLocale::Russian, QLocale::Russia);
        russian.setNumberOptions(QLocale::OmitGroupSeparator);
        QLocale::setDefault(russian);
        return dm().ADOMeasure->locate(QStringLiteral("PIndex"), run);
    }
    bool write(const QList<Meter> &meters)
    {
        const QString connection = QStringLiteral("controller");
        if (fixtures::openArchive(dir, connection))
            return false;
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::database(connection);
            QSqlQuery q(db);
            ok = q.exec(dialect::returningKey(
                db, "INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES ('2026-12-11T10:00:00.000', "
                    "(SELECT MIN(PIndex) FROM TTip WHERE PTip = 'СЭО-101'), (SELECT MIN(PIndex) FROM TTest))"));
            run = dialect::insertedKey(q);
            for (const Meter &m : meters) {
                q.prepare(dialect::returningKey(db, "INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber, "
                          "PSensitivity, PSensitivityTimeM, PSensitivityTimeS, PSensitivityPersentU, PSensitivityPersentI, "
                          "PSensitivityNumPoint, PSamochod, PSamochodTimeM, PSamochodTimeS, PSamochodPersentU, "
                          "PSamochodNumPoint, PCountDevice, PCountDeviceTimeM, PCountDeviceTimeS, PCountDevicePersentU, "
                          "PCountDevicePersentI, PCountDeviceNumPoint, PCountDeviceEnergy, PCountDevice1, "
                          "PCountDeviceTimeM1, PCountDeviceTimeS1, PCountDevicePersentU1, PCountDevicePersentI1, "
                          "PCountDeviceNumPoint1, PCountDeviceEnergy1, PTotal) VALUES "
                          "(?, ?, ?, ?,  ?, 5, 0, 100, 0.4, ?,  ?, 10, 30, 115, ?,  ?, 0, 0.5, 100, 100, ?, 1,"
                          "  ?, 2, 15, 100, 50, ?, 0,  ?)"));
                // A step's point is recorded where the step was carried out.
                const auto at = [](int code, int point) { return code != 0 ? QVariant(point) : QVariant(); };
                for (const QVariant &v : {run, QVariant(m.stand), QVariant(m.position), QVariant(m.number),
                                          QVariant(m.sensitivity), at(m.sensitivity, 2), QVariant(m.creep),
                                          at(m.creep, 5), QVariant(m.register1),
                                          m.register1Judged ? at(m.register1, 6) : QVariant(6), QVariant(m.register2),
                                          at(m.register2, 7), m.total})
                    q.addBindValue(dialect::bindable(v)); // flags as 0/1 on the server too
                ok = ok && q.exec();
                const QVariant position = dialect::insertedKey(q);
                positionKeys.insert(QStringLiteral("%1-%2").arg(m.stand).arg(m.position), position);
                for (const Reading &r : m.readings) {
                    // The points as the test defines them.
                    const double percentI = r.point == 1 ? 100 : r.point == 3 ? 10 : 5;
                    q.prepare("INSERT INTO TResult (PSecIndex, PPointNumber, PPersentU, PPersentI, PKM, PMeasure, "
                              "PSKOMeasure, PMeasureMax, PMeasureMin, PInverseTok, PCountMeasure, PTimeM, PTimeS, PAngle) "
                              "VALUES (?, ?, 100, ?, ?, ?, ?, 1, -1, ?, 3, '0', '20', ?)");
                    for (const QVariant &v : {position, QVariant(r.point), QVariant(percentI),
                                              QVariant(r.point == 3 ? "0.5 L" : "1"),
                                              std::isnan(r.mean) ? QVariant() : QVariant(r.mean),
                                              std::isnan(r.mean) ? QVariant() : QVariant(r.sko),
                                              QVariant(r.point == 3), QVariant(r.point == 3 ? 240 : 180)})
                        q.addBindValue(dialect::bindable(v));
                    ok = ok && q.exec();
                }
            }
        }
        Database::close(connection);
        return ok && run.isValid();
    }
    /// `name` in the working folder: the built template, or `bytes` (null: none at all).
    void useTemplate(const QString &name, const QByteArray &bytes = QByteArray(""))
    {
        QFile::remove(dir.filePath(name));
        if (bytes.isNull())
            return;
        if (bytes.isEmpty()) {
            QVERIFY(QFile::copy(fixtures::programPath(name), dir.filePath(name)));
            return;
        }
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    base::SFDataProt &panel() const { return *main().sfDataProt; }
    QString storedNumber() const { return ProtocolSettings::load(*registry()).protocolNumber; }
    QStringList workbooks() const
    {
        return QDir(dir.filePath("Протоколы")).entryList({"*.xlsx"}, QDir::Files, QDir::Name);
    }
    fixtures::WorkbookCells workbook(const QString &name) const
    {
        return fixtures::readWorkbook(dir.filePath("Протоколы/" + name));
    }
    static QString today() { return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat); }
};

/// Texts of one row of a group protocol's step (mean, deviation, verdict) for `position`.
/// A cell as the protocol shows it: a mean or deviation is a number of three decimals (a text
/// would keep the regional decimal comma).
QString shown(const QVariant &cell)
{
    return cell.isValid() && cell.typeId() != QMetaType::QString ? QString::number(cell.toDouble(), 'f', 3)
                                                                  : cell.toString();
}

QStringList groupCells(const fixtures::WorkbookCells &wb, int step, int position)
{
    const QString column = columnName(16 + position - 1); // the position block starts at P
    const int row = 13 + 3 * step;
    return {shown(wb.at(column + QString::number(row))), shown(wb.at(column + QString::number(row + 1))),
            wb.at(column + QString::number(row + 2)).toString()};
}

/// The kinds of step of a group protocol, in order.
QStringList groupModes(const fixtures::WorkbookCells &wb)
{
    QStringList modes;
    for (int row = 13; wb.cells.contains("B" + QString::number(row)); row += 3)
        modes << wb.at("B" + QString::number(row)).toString();
    return modes;
}

} // namespace

class TstArchiveProtocols : public QObject
{
    Q_OBJECT
private slots:
    void groupProtocolPerStandWithResults();
    void singleProtocolOfAMeter();
    void nothingIsMade_data();
    void nothingIsMade();
};

void TstArchiveProtocols::groupProtocolPerStandWithResults()
{
    Archive a;
    QVERIFY(a.startOn({
        // Stand 1: no meter at 4; position 2 exactly on the upper limit at point 1; position 3
        // creeps; position 5 was not read at point 4; position 6 has no register verdict.
        {1, 1, "N1-1", {{1, 0.123}, {3, -0.25}, {4, 0.5}}},
        {1, 2, "N1-2", {{1, 1.0}, {3, 0.1}, {4, 0.2}}},
        {1, 3, "N1-3", {{1, 0.05}, {3, 0.1}, {4, 0.2}}, 1, 1, 1, 0, 2},
        {1, 5, "N1-5", {{1, -0.999}, {3, 0.0}, {4, std::nan("")}}, 1, 2, 1, 0, 2},
        {1, 6, "N1-6", {{1, 0.1}, {3, 0.1}, {4, 0.1}}, 1, 2, 0, 0, 0, false},
        // Stand 2: the meters differ in their special tests (position 1 had no sensitivity
        // test): still one row per step.
        {2, 1, "N2-1", {{1, 0.2}, {3, 0.2}, {4, 0.2}}, 0},
        {2, 2, "N2-2", {{1, 0.3}, {3, 0.3}, {4, 0.3}}, 1},
        // Stand 3: a meter beyond the tenth position has its verdicts too.
        {3, 1, "N3-1", {{1, 0.1}}},
        {3, 12, "N3-12", {{1, 0.4}}},
        // Stand 4: special tests only, no error point results: no workbook.
        {4, 1, "N4-1", {}},
    }));
    a.main().AGReportXLExecute();
    QVERIFY2(a.prompts.shown().isEmpty(), qPrintable(a.prompts.texts().join('\n')));

    // Numbered in stand order from 7; the next number stays in the panel and the registry.
    QCOMPARE(a.workbooks(), (QStringList{"Групповой протокол № 7, стенд 1.xlsx", "Групповой протокол № 8, стенд 2.xlsx",
                                         "Групповой протокол № 9, стенд 3.xlsx"}));
    QCOMPARE(a.panel().ENumProt->text(), QString("10"));
    QCOMPARE(a.storedNumber(), QString("10"));

    const fixtures::WorkbookCells s1 = a.workbook("Групповой протокол № 7, стенд 1.xlsx");
    QVERIFY2(s1.error.isEmpty(), qPrintable(s1.error));
    QCOMPARE(s1.at("A1").toString(), "ПРОТОКОЛ  ПОВЕРКИ  № 7  ОТ  " + Archive::today());
    QCOMPARE(s1.at("A2").toString(), QString("установка типа TK710, № 0 (свидетельство о поверке № 0 от 0, срок действия до 0)."));
    QCOMPARE(s1.at("A3").toString(), QString("Стенд №1"));
    QCOMPARE(s1.at("A4").toString(), QString("Поверитель: ЦСМ"));
    QCOMPARE(s1.at("A6").toString(), QString("Тип счётчика: СЭО-101"));
    // The type's numbers as texts of the regional format.
    QCOMPARE(s1.at("D8"), QVariant("230"));
    QCOMPARE(s1.at("K9"), QVariant("0,01"));
    QVERIFY(s1.cells.values().contains(QVariant("Поверку произвел: Иванов И. И.")));

    // Steps by their number in the test, the special tests among the error points.
    QCOMPARE(groupModes(s1), (QStringList{"п", "ч", "п", "п", "с", "с/у", "Итог"}));
    // Point 1: the conditions, then the positions.
    QCOMPARE(s1.at("A13"), QVariant(1.0));
    QCOMPARE(s1.at("E13"), QVariant(230.0));
    QCOMPARE(s1.at("F13"), QVariant(5.0));
    QCOMPARE(s1.at("G13"), QVariant("1"));
    QCOMPARE(s1.at("N13"), QVariant("Нет"));
    QCOMPARE(groupCells(s1, 0, 1), (QStringList{"0.123", "0.012", "Годен"}));
    QCOMPARE(groupCells(s1, 0, 2), (QStringList{"1.000", "0.012", "Годен"})); // on the limit: within
    QCOMPARE(groupCells(s1, 0, 3), (QStringList{"0.050", "0.012", "Годен"})); // it creeps: its conclusion says
    QCOMPARE(groupCells(s1, 0, 4), (QStringList{"", "", ""}));                  // no meter
    QCOMPARE(groupCells(s1, 0, 5), (QStringList{"-0.999", "0.012", "Годен"}));
    QCOMPARE(s1.at("S12"), QVariant("№"));
    QCOMPARE(s1.at("T12"), QVariant("№N1-5"));
    QCOMPARE(s1.at("U12"), QVariant("№N1-6"));
    QCOMPARE(s1.at("V12").isValid(), false); // six positions: the highest with a meter
    // Sensitivity at 2: its load from the stored percentages, results without a verdict.
    QCOMPARE(s1.at("A16"), QVariant(2.0));
    QCOMPARE(s1.at("D16"), QVariant(0.4));
    QCOMPARE(s1.at("F16"), QVariant(0.02));
    QCOMPARE(s1.at("G16"), QVariant("1"));
    QCOMPARE(s1.at("I16"), QVariant("5"));
    QCOMPARE(s1.at("J16"), QVariant("0"));
    QCOMPARE(s1.at("N16"), QVariant("нет"));
    QCOMPARE(groupCells(s1, 1, 1), (QStringList{"Есть", "Есть", ""}));
    // Point 3: power factor and reverse current as stored.
    QCOMPARE(s1.at("G19"), QVariant("0.5 L"));
    QCOMPARE(s1.at("H19"), QVariant(240.0));
    QCOMPARE(s1.at("N19"), QVariant("Есть"));
    QCOMPARE(groupCells(s1, 2, 1), (QStringList{"-0.250", "0.012", "Годен"}));
    QCOMPARE(groupCells(s1, 2, 3), (QStringList{"0.100", "0.012", "Годен"}));
    QCOMPARE(groupCells(s1, 3, 5), (QStringList{"нет данных", "", "Не Годен"})); // no reading
    // Creep at 5 and the register at 6, ended by 0.5 kWh.
    QCOMPARE(groupCells(s1, 4, 1), (QStringList{"Нет", "Нет", ""}));
    QCOMPARE(groupCells(s1, 4, 3), (QStringList{"Есть", "Есть", ""}));
    QCOMPARE(s1.at("E25"), QVariant(264.5));
    QCOMPARE(s1.at("F25"), QVariant(0.0));
    QCOMPARE(s1.at("I28"), QVariant("Энергия, кВт*ч"));
    QCOMPARE(s1.at("J28"), QVariant("0,5"));
    QCOMPARE(groupCells(s1, 5, 1), (QStringList{"Годен", "Годен", ""}));
    QCOMPARE(groupCells(s1, 5, 6), (QStringList{"Нет данных", "Нет данных", ""})); // never judged
    // The conclusion: each meter's stored verdict and why it is not fit.
    QCOMPARE(groupCells(s1, 6, 1), (QStringList{"Годен", "", "Годен"}));
    QCOMPARE(groupCells(s1, 6, 2), (QStringList{"Годен", "", "Годен"}));
    QCOMPARE(groupCells(s1, 6, 3), (QStringList{"Не годен", "самоход", "Не годен"}));
    QCOMPARE(groupCells(s1, 6, 4), (QStringList{"", "", ""}));
    QCOMPARE(groupCells(s1, 6, 5), (QStringList{"Не годен", "нет данных", "Не годен"}));
    QCOMPARE(groupCells(s1, 6, 6), (QStringList{"Нет данных", "нет оценки", "Нет данных"}));

    const fixtures::WorkbookCells s2 = a.workbook("Групповой протокол № 8, стенд 2.xlsx");
    QCOMPARE(s2.at("A1").toString(), "ПРОТОКОЛ  ПОВЕРКИ  № 8  ОТ  " + Archive::today());
    QCOMPARE(s2.at("A3").toString(), QString("Стенд №2"));
    QCOMPARE(groupModes(s2), (QStringList{"п", "ч", "п", "п", "с", "с/у", "Итог"}));
    QCOMPARE(groupCells(s2, 1, 1), (QStringList{"", "", ""}));
    QCOMPARE(groupCells(s2, 1, 2), (QStringList{"Есть", "Есть", ""}));
    QCOMPARE(groupCells(s2, 3, 2), (QStringList{"0.300", "0.012", "Годен"}));

    const fixtures::WorkbookCells s3 = a.workbook("Групповой протокол № 9, стенд 3.xlsx");
    QCOMPARE(s3.at("AA12"), QVariant("№N3-12"));
    QCOMPARE(groupCells(s3, 0, 12), (QStringList{"0.400", "0.012", "Годен"}));
    QCOMPARE(groupModes(s3), (QStringList{"п", "ч", "с", "с/у", "Итог"}));
}

void TstArchiveProtocols::singleProtocolOfAMeter()
{
    Archive a;
    QVERIFY(a.startOn({
        // Passed sensitivity, crept (both read "Есть"), register 1 ended by energy, register 2
        // wrong; point 4 exactly on the upper limit.
        {2, 4, "A-77", {{4, 1.0}, {1, 0.123}, {3, -0.5}}, 1, 1, 1, 2, 2},
        // Nothing but the meter; its verdict was never given.
        {2, 5, "A-78", {}, 0, 0, 0, 0, QVariant()},
    }));
    // A constant in kWh per pulse and a large maximum current print as people write them.
    QVERIFY(QSqlQuery(a.dm().database()).exec("UPDATE TTip SET PReductRate = 0.000625, PImax = 100000"));
    QVERIFY(a.dm().ADOPosition->locate("PIndex", a.positionKeys["2-4"]));
    a.main().AReportXlExecute();
    QVERIFY2(a.prompts.shown().isEmpty(), qPrintable(a.prompts.texts().join('\n')));
    QCOMPARE(a.workbooks(), QStringList{"Протокол № 7, стенд 2, место 4.xlsx"});
    QCOMPARE(a.panel().ENumProt->text(), QString("8"));
    QCOMPARE(a.storedNumber(), QString("8"));

    const fixtures::WorkbookCells wb = a.workbook("Протокол № 7, стенд 2, место 4.xlsx");
    QVERIFY2(wb.error.isEmpty(), qPrintable(wb.error));
    QCOMPARE(wb.at("A1").toString(), "ПРОТОКОЛ  ПОВЕРКИ  № 7  ОТ  " + Archive::today());
    QCOMPARE(wb.at("D4"), QVariant("ЦСМ"));
    QCOMPARE(wb.at("D6"), QVariant("СЭО-101"));
    QCOMPARE(wb.at("D8"), QVariant("230"));
    QCOMPARE(wb.at("N8"), QVariant("1"));
    QCOMPARE(wb.at("K9"), QVariant("0,01"));
    QCOMPARE(wb.at("D9"), QVariant("0,000625"));
    QCOMPARE(wb.at("J8"), QVariant("100000"));
    QCOMPARE(wb.at("D10"), QVariant("A-77"));
    QCOMPARE(wb.at("K10"), QVariant("Стенд №2, место 4"));
    // One row per step, by point number: mode, mean, deviation, verdict.
    const QList<QStringList> expected{
        {"п", "0.123", "0.012", "Годен"},
        {"ч", "Есть", "Есть", ""},
        {"п", "-0.500", "0.012", "Годен"},
        {"п", "1.000", "0.012", "Годен"},      // on the limit: within it
        {"с", "Есть", "Есть", ""},         // crept
        {"с/у", "Годен", "Годен", ""},
        {"с/у1", "Не годен", "Не годен", ""},
    };
    for (int i = 0; i < expected.size(); ++i) {
        const QString r = QString::number(14 + i);
        QCOMPARE(wb.at("A" + r), QVariant(double(i + 1)));
        const QStringList got{wb.at("B" + r).toString(), shown(wb.at("O" + r)), shown(wb.at("P" + r)),
                              wb.at("Q" + r).toString()};
        QCOMPARE(got, expected[i]);
    }
    QCOMPARE(wb.at("I19"), QVariant("Энергия, кВт*ч")); // register 1 ended by 0.5 kWh
    QCOMPARE(wb.at("J19"), QVariant("0,5"));
    QCOMPARE(wb.at("I20"), QVariant("2"));
    QCOMPARE(wb.at("J20"), QVariant("15"));
    QCOMPARE(wb.at("E" + QString::number(16 + 6)), QVariant("Не годен"));
    QVERIFY(wb.cells.values().contains(QVariant("Поверку произвел: Иванов И. И.")));

    // A meter without special tests or results: the header alone.
    QVERIFY(a.dm().ADOPosition->locate("PIndex", a.positionKeys["2-5"]));
    a.main().AReportXlExecute();
    QVERIFY2(a.prompts.shown().isEmpty(), qPrintable(a.prompts.texts().join('\n')));
    const fixtures::WorkbookCells bare = a.workbook("Протокол № 8, стенд 2, место 5.xlsx");
    QVERIFY2(bare.error.isEmpty(), qPrintable(bare.error));
    QCOMPARE(bare.at("D10"), QVariant("A-78"));
    QCOMPARE(bare.at("A14").isValid(), false);
    QCOMPARE(bare.at("E15"), QVariant("Нет данных"));
    QCOMPARE(a.storedNumber(), QString("9"));
}

void TstArchiveProtocols::nothingIsMade_data()
{
    QTest::addColumn<bool>("group");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QByteArray>("templateBytes"); // empty: the built one; null: none
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("results");
    QTest::addColumn<QString>("message");
    const QByteArray built(""), none, damaged("this is not a zip file");
    const QString noGroup = "Групповой протокол не создан: ", noSingle = "Протокол не создан: ";
    QTest::newRow("group, no template") << true << "GReport.xlsx" << none << "7" << true << noGroup;
    QTest::newRow("group, damaged template") << true << "GReport.xlsx" << damaged << "7" << true << noGroup;
    QTest::newRow("single, no template") << false << "Report.xlsx" << none << "7" << true << noSingle;
    QTest::newRow("single, damaged template") << false << "Report.xlsx" << damaged << "7" << true << noSingle;
    QTest::newRow("group, empty number") << true << "" << built << "" << true
                                         << noGroup + "Номер протокола «» не является целым числом.";
    QTest::newRow("single, number not whole") << false << "" << built << "7a" << true
                                              << noSingle + "Номер протокола «7a» не является целым числом.";
    QTest::newRow("group, run without results") << true << "" << built << "7" << false
                                                << noGroup + "в записи архива нет результатов измерений.";
}

void TstArchiveProtocols::nothingIsMade()
{
    QFETCH(bool, group);
    QFETCH(QString, templateName);
    QFETCH(QByteArray, templateBytes);
    QFETCH(QString, number);
    QFETCH(bool, results);
    QFETCH(QString, message);
    Archive a;
    if (!templateName.isEmpty())
        a.useTemplate(templateName, templateBytes);
    QVERIFY(a.startOn({{1, 1, "N1", results ? QList<Reading>{{1, 0.1}} : QList<Reading>{}}}));
    a.panel().ENumProt->setText(number);
    if (group)
        a.main().AGReportXLExecute();
    else
        a.main().AReportXlExecute();

    QCOMPARE(a.prompts.shown().size(), 1);
    QCOMPARE(a.prompts.shown()[0].icon, Prompts::Icon::Error);
    QVERIFY2(a.prompts.lastText().startsWith(message), qPrintable(a.prompts.lastText()));
    if (!templateName.isEmpty()) // the template is named
        QVERIFY2(a.prompts.lastText().contains(templateName), qPrintable(a.prompts.lastText()));
    QCOMPARE(a.workbooks(), QStringList());
    QCOMPARE(a.panel().ENumProt->text(), number);
    QCOMPARE(a.storedNumber(), QString("7"));
}

QTEST_MAIN(TstArchiveProtocols)
#include "tst_archiveprotocols.moc"
