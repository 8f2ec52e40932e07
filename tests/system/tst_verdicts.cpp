// One meter reads the same everywhere. Runs of the controller against the simulator — meters
// on each limit of their error, just outside it, dead, not starting, creeping, a register that
// never advanced, a meter whose readings were reset — are saved to the archive and reported
// by both programs. For every archived meter the stored verdict is the one the rule gives for
// its stored rows and codes, and the run window, the controller's group workbook, the
// archive's group protocol and the single-meter protocol all show it, with the same verdict
// at every error point. The workbooks are read back as a spreadsheet program reads them.
#include "base/reports/ProtocolData.h"
#include "base/data/ReadDataSet.h"
#include "bench/run/KorColorStringGrid.h"
#include "bench/run/TFNumber.h"
#include "bench/run/TFTest.h"
#include "common/Database.h"
#include "common/ProtocolSettings.h"
#include "common/SqlDialect.h"
#include "common/Verdict.h"
#include "tests/fixtures/BaseWindow.h"
#include "tests/fixtures/ControllerWindow.h"
#include "tests/fixtures/TestServer.h"
#include "tests/fixtures/WorkbookReader.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace bench;

namespace {

using Meter = QPair<int, int>; ///< stand, position
using Verdicts = QMap<Meter, QString>;

/// The archived runs of an archive: its run, meter and result rows, by table in the order
/// they are written.
using ArchiveRows = QList<QPair<QString, QList<QSqlRecord>>>;

ArchiveRows archivedRows(const QSqlDatabase &db)
{
    ArchiveRows rows;
    for (const QString table : {"TMeasure", "TPositionCH", "TResult"}) {
        QSqlQuery q(db);
        if (!q.exec("SELECT * FROM " + table + " ORDER BY PIndex"))
            qFatal("%s not read: %s", qPrintable(table), qPrintable(q.lastError().text()));
        QList<QSqlRecord> records;
        while (q.next())
            records << q.record();
        rows.append({table, records});
    }
    return rows;
}

/// Writes `rows` with their keys into another archive made by the same init (the same types
/// and tests under the same keys). Why not, empty when written.
QString putRows(QSqlDatabase db, const ArchiveRows &rows)
{
    if (!db.transaction())
        return db.lastError().text();
    QSqlQuery q(db);
    for (const auto &[table, records] : rows)
        for (const QSqlRecord &record : records) {
            QStringList columns, marks;
            for (int i = 0; i < record.count(); ++i)
                columns << record.fieldName(i), marks << QStringLiteral("?");
            q.prepare("INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES (" + marks.join(", ") + ")");
            for (int i = 0; i < record.count(); ++i)
                q.addBindValue(dialect::bindable(record.value(i))); // a null stays null on the server
            if (!q.exec()) {
                const QString failure = table + ": " + q.lastError().text();
                db.rollback();
                return failure;
            }
        }
    return db.commit() ? QString() : db.lastError().text();
}

QString columnName(int column) // 1 = A
{
    QString name;
    for (; column > 0; column = (column - 1) / 26)
        name.prepend(QChar(u'A' + (column - 1) % 26));
    return name;
}

/// A group workbook's table: per step kind and position the mean's text and the verdict.
struct GroupTable
{
    QList<int> numbers;  ///< NumPoint of each row
    QStringList modes;   ///< Mode of each row
    fixtures::WorkbookCells cells;
    QString mean(int row, int position) const { return at(row, position, 0); }
    QString verdict(int row, int position) const { return at(row, position, 2); }
    QString at(int row, int position, int line) const
    {
        return cells.at(columnName(16 + position - 1) + QString::number(13 + 3 * row + line)).toString();
    }
    static GroupTable read(const QString &path)
    {
        GroupTable t;
        t.cells = fixtures::readWorkbook(path);
        for (int row = 13; t.cells.cells.contains("B" + QString::number(row)); row += 3) {
            t.modes << t.cells.at("B" + QString::number(row)).toString();
            t.numbers << t.cells.at("A" + QString::number(row)).toInt();
        }
        return t;
    }
};

/// A mean as printed, as a number: "1.000" and "1" read alike, "нет данных" as itself.
QString sameNumber(const QString &text)
{
    bool ok = false;
    const double v = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? QString::number(v, 'f', 3) : text;
}

/// A run on the bench: which meters sit where, whether the test keeps its special points, the
/// meter whose readings the operator clears at the first point, and what each meter deserves.
struct Scenario
{
    QByteArray json;
    bool specialPoints;
    Meter reset;
    Verdicts expected;
};

} // namespace

Q_DECLARE_METATYPE(Scenario)

class TstVerdicts : public QObject
{
    Q_OBJECT
private slots:
    void sameVerdictEverywhere_data();
    void sameVerdictEverywhere();
};

void TstVerdicts::sameVerdictEverywhere_data()
{
    QTest::addColumn<Scenario>("scenario");
    const QString fit = verdict::totalText(verdict::Total::Fit), notFit = verdict::totalText(verdict::Total::NotFit);

    // Error points only, the meters' errors fixed: on the upper and the lower limit of ±1 %
    // (±1.5 % at low current), 0.0005 over it (judged as 1.000), 0.0006 over and under it; a
    // dead meter, one that does not start at the low current, one reset at the first point.
    Scenario limits{R"({"stands": [1, 2], "meters": [
        {"stand": 1, "position": 1, "error": 0.1},
        {"stand": 1, "position": 2, "value": "1"},
        {"stand": 1, "position": 3, "value": "-1"},
        {"stand": 1, "position": 4, "value": "1.0005"},
        {"stand": 1, "position": 5, "value": "1.0006"},
        {"stand": 1, "position": 6, "value": "-1.0006"},
        {"stand": 2, "position": 1, "dead": true},
        {"stand": 2, "position": 2, "startCurrent": 0.3},
        {"stand": 2, "position": 3, "error": -0.2, "noise": 0.05},
        {"stand": 2, "position": 4}, {"stand": 2, "position": 5}, {"stand": 2, "position": 6}]})",
                    false, {2, 3}, {}};
    for (int p = 1; p <= 6; ++p)
        limits.expected[{1, p}] = p == 5 || p == 6 ? notFit : fit;
    for (int p = 1; p <= 6; ++p)
        limits.expected[{2, p}] = p <= 2 ? notFit : fit;
    QTest::newRow("limits") << limits;

    // The whole demo test: warm-up, error points, sensitivity, creep, both registers. The demo
    // bench's meter off at low current (1/4), the creeping one (2/2), the one that does not
    // start (2/5) and the dead one (3/3), whose register never advances; 1/1 is reset.
    Scenario demo{{}, true, {1, 1}, {}};
    for (int s = 1; s <= 3; ++s)
        for (int p = 1; p <= 6; ++p)
            demo.expected[{s, p}] = fit;
    for (const Meter &bad : {Meter{1, 4}, Meter{2, 2}, Meter{2, 5}, Meter{3, 3}})
        demo.expected[bad] = notFit;
    QTest::newRow("demo test") << demo;
}

void TstVerdicts::sameVerdictEverywhere()
{
    QFETCH(Scenario, scenario);
    QTemporaryDir keep;
    const QString archiveCopy = keep.filePath(QStringLiteral("archive.db"));
    ArchiveRows archived; // on the server, where the archive is no file to copy
    const QString errorPointsOnly =
        QStringLiteral("UPDATE TTest SET PSensitivityCB = 0, PSamochodCB = 0, PCountDeviceCB = 0, PCountDeviceCB1 = 0");
    Verdicts runWindow;
    QMap<int, QPair<int, int>> stepOf;          ///< PNumPoint1 -> PNumPointBuf, PMode
    QMap<int, GroupTable> controllerWorkbooks;  ///< by stand
    double resetCount = 0;

    // ---- the controller: the run, the archive, the group workbooks ----
    {
        fixtures::ControllerWindow w(QStringLiteral("verdicts"));
        fixtures::UseWorkDir cwd{w.dir};
        if (scenario.json.isEmpty()) {
            w.simulator.applyScenario(sim::Scenario::demo());
        } else {
            QVERIFY2(w.simulator.loadScenario(QJsonDocument::fromJson(scenario.json).object()).isEmpty(),
                     scenario.json.constData());
        }
        QSqlQuery q(w.dm->database());
        if (!scenario.specialPoints)
            QVERIFY(q.exec(errorPointsOnly));
        QCOMPARE(w.dm->ADOTest1->reopen(), QString());
        w.reg.registry().writeString("SoftWare\\TK710 v2.0\\confStend", "tipf", "1");
        w.reg.registry().writeString(ProtocolSettings::Key, "openProtocol", "0");
        QVERIFY(QFile::copy(fixtures::programPath("GReport.xlsx"), w.dir.filePath("GReport.xlsx")));
        TFMain &m = w.openOnSimulator();
        w.probeAndTickAll();
        m.AAutoMistake->trigger();
        TFTest &run = *m.runWindow;
        run.AGo->trigger();

        const QString readings = QStringLiteral("Введите значения счетных устройств и нажмите кнопку \"Далее\".");
        const QString verdicts =
            QStringLiteral("Заполните результаты прохождения теста по каждому счетчику и нажмите кнопку \"GO\".");
        const auto [resetStand, resetPosition] = scenario.reset;
        bool wasReset = false;
        int answered = 0;
        for (int i = 0; i < 3 * 3600 && !w.prompts.texts().contains("Тест завершен"); ++i) {
            w.scheduler.advance(1000);
            // The operator clears the chosen meter once it has its first reading.
            const CurrentPoint point = run.currentPoint();
            StandResults &r = m.Results[std::size_t(point.number)][std::size_t(resetStand)];
            if (!wasReset && point.kind == 0 && r.Count[std::size_t(resetPosition)] >= 1) {
                run.GridTestMouseDown(resetPosition, run.StandRow[std::size_t(resetStand)]);
                QVERIFY(run.ASbrosCH->isEnabled());
                run.ASbrosCH->trigger();
                QCOMPARE(r.Count[std::size_t(resetPosition)], 0.0);
                wasReset = true;
            }
            const QStringList texts = w.prompts.texts();
            for (; answered < texts.size(); ++answered) {
                if (texts.at(answered) == readings) {
                    run.BOK->click();
                } else if (texts.at(answered) == verdicts) {
                    // Every register that advanced is found good; the one that did not
                    // stays as it was marked.
                    const PointResults &results = m.Results[std::size_t(run.currentPoint().number)];
                    for (int row = 1; row <= 3; ++row)
                        for (int c = 1; c <= 6; ++c) {
                            run.GridTestMouseDown(c, row);
                            if (run.NFit->isEnabled() &&
                                results[std::size_t(run.RowStand[std::size_t(row)])].Sum[std::size_t(c)] ==
                                    RegisterNotJudged)
                                run.NFit->trigger();
                        }
                    run.AGo->trigger();
                }
            }
        }
        QVERIFY2(w.prompts.texts().contains("Тест завершен"), qPrintable(w.prompts.texts().join('|')));
        QVERIFY(wasReset);
        const int firstPoint = w.dm->ADOTestBuf->value(w.dm->ADOTestBuf->find("PMode", 0), "PNumPoint1").toInt();
        resetCount = m.Results[std::size_t(firstPoint)][std::size_t(resetStand)].Count[std::size_t(resetPosition)];

        const TableDataSet &buf = *w.dm->ADOTestBuf;
        for (int row = 0; row < buf.rowCount(); ++row)
            stepOf.insert(buf.value(row, "PNumPoint1").toInt(),
                          {buf.value(row, "PNumPointBuf").toInt(), buf.value(row, "PMode").toInt()});
        const int conclusion = run.GridView->RowCount() - 1;
        for (const Meter &meter : scenario.expected.keys()) {
            const int col = (run.StandRow[std::size_t(meter.first)] - 1) * 6 + meter.second;
            runWindow[meter] = run.GridView->CellProps(col, conclusion).CellText();
        }

        // Saved with serial numbers "<stand>-<position>", then the workbooks.
        w.prompts.onDialog([](QDialog &d) {
            auto &numbers = dynamic_cast<TFNumber &>(d);
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 6; ++c)
                    if (numbers.isMeterCell(c, r))
                        numbers.GridNumber->CellProps(c, r).setCellText(QStringLiteral("%1-%2").arg(r).arg(c));
            numbers.Button1->click();
            return numbers.result() == QDialog::Accepted;
        });
        run.ADateinBase->trigger();
        QVERIFY2(!run.ADateinBase->isEnabled(), qPrintable(w.prompts.lastText()));
        QCOMPARE(run.PStend->text(), QStringLiteral("Результаты сохранены: %1 счетчиков").arg(scenario.expected.size()));
        w.dataReport->ENumProt->setText(QStringLiteral("1"));
        run.BReport->click();
        const QDir made(w.dir.filePath("Протоколы"));
        QCOMPARE(run.PStend->text(), "Протоколы записаны в папку: " + QDir::toNativeSeparators(made.path()));
        for (const QString &name : made.entryList({"*.xlsx"}, QDir::Files)) {
            const int stand = name.section(QStringLiteral("стенд "), 1).section('.', 0, 0).toInt();
            controllerWorkbooks[stand] = GroupTable::read(made.filePath(name));
            QVERIFY2(controllerWorkbooks[stand].cells.error.isEmpty(), qPrintable(controllerWorkbooks[stand].cells.error));
        }
        if (fixtures::archiveOnServer())
            archived = archivedRows(w.dm->database());
        else
            QVERIFY(q.exec("VACUUM INTO '" + archiveCopy + "'"));
    }
    // Only readings after the reset count at the point it was reset in.
    QVERIFY(resetCount >= 1 && resetCount <= 3);

    // ---- the database program on that archive ----
    fixtures::BaseWindow b;
    if (fixtures::archiveOnServer()) {
        // The same tests as the controller ran, and its runs with their keys.
        QVERIFY(!fixtures::openArchive(b.dir, QStringLiteral("copy")));
        {
            QSqlDatabase copy = QSqlDatabase::database(QStringLiteral("copy"));
            if (!scenario.specialPoints)
                QVERIFY(QSqlQuery(copy).exec(errorPointsOnly));
            QCOMPARE(putRows(copy, archived), QString());
        }
        Database::close(QStringLiteral("copy"));
    } else {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(b.dir.databasePath() + QLatin1String(suffix));
        QVERIFY(QFile::copy(archiveCopy, b.dir.databasePath()));
    }
    {
        auto reg = b.registry();
        reg->writeString(ProtocolSettings::Key, "openProtocol", "0");
        reg->writeString(ProtocolSettings::Key, "eautoInc", "1");
        reg->writeString(ProtocolSettings::Key, "enumProt", "1");
    }
    for (const char *name : {"GReport.xlsx", "Report.xlsx"})
        QVERIFY(QFile::copy(fixtures::programPath(name), b.dir.filePath(name)));
    QVERIFY(b.start());
    QSqlQuery q(b.dm().database());
    QVERIFY(q.exec("SELECT PIndex FROM TMeasure"));
    QVERIFY(q.next());
    const QVariant runKey = q.value(0);
    QVERIFY(!q.next()); // one meter type on every stand: one run
    QVERIFY(b.dm().ADOMeasure->locate("PIndex", runKey));
    b.main().AGReportXLExecute();
    QVERIFY2(b.prompts.shown().isEmpty(), qPrintable(b.prompts.texts().join('\n')));
    const QDir protocols(b.dir.filePath("Протоколы"));

    for (const Meter &meter : scenario.expected.keys()) {
        const auto [stand, position] = meter;
        const QString where = QStringLiteral("meter %1/%2").arg(stand).arg(position);
        const QString expected = scenario.expected.value(meter);

        // The archive: the stored verdict is the rule's for the stored rows.
        QVERIFY(q.exec(QStringLiteral("SELECT * FROM TPositionCH WHERE PPositionStend = %1 AND PPositionCh = %2")
                           .arg(stand).arg(position)));
        QVERIFY2(q.next(), qPrintable(where));
        const QSqlRecord positionRecord = q.record();
        QList<QSqlRecord> results;
        QVERIFY(q.exec("SELECT * FROM TResult WHERE PSecIndex = " + positionRecord.value("PIndex").toString() +
                       " ORDER BY PPointNumber"));
        QMap<int, QString> pointVerdicts; // by point number within the test
        while (q.next()) {
            results << q.record();
            const QVariant measure = q.value("PMeasure");
            const std::optional<double> mean =
                measure.isNull() ? std::nullopt : std::optional<double>(measure.toDouble());
            pointVerdicts[q.value("PPointNumber").toInt()] =
                verdict::pointPasses(mean, q.value("PMeasureMin").toDouble(), q.value("PMeasureMax").toDouble())
                    ? QStringLiteral("Годен")
                    : QStringLiteral("Не Годен");
        }
        const verdict::Total stored = base::protocol::storedTotal(positionRecord);
        QCOMPARE(stored, base::protocol::judgeMeter(positionRecord, results).total());
        QVERIFY2(verdict::totalText(stored) == expected, qPrintable(where + ": " + verdict::totalText(stored)));
        QVERIFY2(!pointVerdicts.isEmpty(), qPrintable(where)); // every error point carried out has its row

        // The run window's "Итог".
        QVERIFY2(runWindow.value(meter) == expected, qPrintable(where + ": " + runWindow.value(meter)));

        // The controller's workbook: each error point's verdict and mean, then the conclusion.
        const GroupTable &controller = controllerWorkbooks[stand];
        QVERIFY2(!controller.modes.isEmpty(), qPrintable(where));
        QCOMPARE(controller.modes.last(), QString("Итог"));
        QVERIFY2(controller.mean(int(controller.modes.size()) - 1, position) == expected, qPrintable(where));
        QMap<int, QString> controllerMeans;
        for (int row = 0; row + 1 < controller.modes.size(); ++row) {
            const auto [numberBuf, mode] = stepOf.value(controller.numbers.at(row));
            if (mode != 0)
                continue;
            QVERIFY2(controller.verdict(row, position) == pointVerdicts.value(numberBuf),
                     qPrintable(where + QStringLiteral(" point %1: ").arg(numberBuf) + controller.verdict(row, position)));
            controllerMeans[numberBuf] = sameNumber(controller.mean(row, position));
        }
        QCOMPARE(controllerMeans.keys(), pointVerdicts.keys());

        // The archive's group protocol of the stand.
        const QStringList groupNames =
            protocols.entryList({QStringLiteral("Групповой протокол № *, стенд %1.xlsx").arg(stand)}, QDir::Files);
        QCOMPARE(groupNames.size(), 1);
        const GroupTable group = GroupTable::read(protocols.filePath(groupNames.first()));
        QVERIFY2(group.cells.error.isEmpty(), qPrintable(group.cells.error));
        QCOMPARE(group.modes.last(), QString("Итог"));
        QVERIFY2(group.mean(int(group.modes.size()) - 1, position) == expected, qPrintable(where));
        for (int row = 0; row + 1 < group.modes.size(); ++row) {
            if (group.modes.at(row) != "п")
                continue;
            const int point = group.numbers.at(row);
            QCOMPARE(group.verdict(row, position), pointVerdicts.value(point));
            QCOMPARE(sameNumber(group.mean(row, position)), controllerMeans.value(point));
        }

        // The single-meter protocol.
        QVERIFY(b.dm().ADOPosition->locate("PIndex", positionRecord.value("PIndex")));
        const QStringList before = protocols.entryList({"Протокол № *"}, QDir::Files);
        b.main().AReportXlExecute();
        QVERIFY2(b.prompts.shown().isEmpty(), qPrintable(b.prompts.texts().join('\n')));
        QStringList after = protocols.entryList({"Протокол № *"}, QDir::Files);
        for (const QString &name : before)
            after.removeAll(name);
        QCOMPARE(after.size(), 1);
        const fixtures::WorkbookCells single = fixtures::readWorkbook(protocols.filePath(after.first()));
        QVERIFY2(single.error.isEmpty(), qPrintable(single.error));
        int row = 14;
        for (; single.cells.contains("B" + QString::number(row)); ++row) {
            if (single.at("B" + QString::number(row)).toString() != "п")
                continue;
            const int point = single.at("A" + QString::number(row)).toInt();
            QCOMPARE(single.at("Q" + QString::number(row)).toString(), pointVerdicts.value(point));
            QCOMPARE(sameNumber(single.at("O" + QString::number(row)).toString()), controllerMeans.value(point));
        }
        QCOMPARE(single.at("A" + QString::number(row + 1)).toString(), QString("Заключение:"));
        QVERIFY2(single.at("E" + QString::number(row + 1)).toString() == expected, qPrintable(where));
    }
}

QTEST_MAIN(TstVerdicts)
#include "tst_verdicts.moc"
