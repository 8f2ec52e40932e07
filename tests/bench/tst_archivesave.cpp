// The archive of a run: the rows the writer makes (runs per meter type, the meters with their
// special-test codes and verdicts, the error-point rows with their rounding), and that a run
// is written whole or not at all — a failure in the middle, a database held by another
// program, and a saving process killed at random moments. On the file and on the server.
#include "bench/data/ArchiveWriter.h"
#include "common/Database.h"
#include "common/ServerDatabase.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RefusedWrites.h"
#include "tests/fixtures/TestServer.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <csignal>

using namespace bench;

namespace {

/// One error point and, optionally, special points, for a few meters on a few stands.
struct Run
{
    // Indexed first by point number, then by stand. Index 0 of each is unused.
    ResultsBuffer results;
    // One flag per point number; 0 means the point was not carried out.
    std::vector<quint8> hasData;
    ArchiveRun run;

    // Sizes both buffers to points + 1 so that point numbers index them directly. For example,
    // Run(3) gives four entries and hasData {0, 1, 1, 1}.
    explicit Run(int points)
    {
        results.resize(std::size_t(points + 1));
        hasData.assign(std::size_t(points + 1), 1);
        hasData[0] = 0;
        // A fixed time, so the stored PDate can be compared as exact text.
        run.when = QDateTime(QDate(2026, 12, 11), QTime(10, 30));
        run.testIndex = 1;
        // The run reads results and point flags through these pointers, so what at() and hasData
        // change afterwards is what archive::write sees.
        run.results = &results;
        run.pointHasData = &hasData;
    }
    // Appends an error or special point with fixed defaults: 100 % U and I, 30 s, limits ±0.5 and
    // 3 measurements. It returns the stored copy, so the caller can set km, lc and the other
    // fields.
    ArchivePoint &point(int number, int mode = 0)
    {
        ArchivePoint p;
        p.number = number;
        // The buffer number follows the point number unless a test overrides it, as specialCodes
        // does with 12.
        p.numberBuf = number;
        p.mode = mode;
        p.percentU = 100;
        p.percentI = 100;
        p.timeS = 30;
        p.measureMax = 0.5;
        p.measureMin = -0.5;
        p.countMeasure = 3;
        run.points << p;
        return run.points.last();
    }
    // Each meter gets the serial "SN<stand>-<position>"; for example, stand 2, position 3 gives
    // "SN2-3", as runsPerMeterTypeAndMeterRows expects.
    void stand(int number, qint64 tip, QList<int> positions)
    {
        ArchiveStand s{number, tip, {}};
        for (int p : positions)
            s.meters << ArchiveStand::Meter{p, QStringLiteral("SN%1-%2").arg(number).arg(p)};
        run.stands << s;
    }
    StandResults &at(int point, int stand) { return results[std::size_t(point)][std::size_t(stand)]; }
};

int countOf(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// A null QVariant on failure or on no row, so toInt() gives 0 and toString() gives an empty text.
QVariant one(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

/// The rows, each as its values joined by '/' (a null as "NULL"), joined by spaces: put
/// together here, as the engines do not join and print numbers alike.
QString rows(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    // The error text takes the place of the rows, so a failing comparison shows why the query
    // failed.
    if (!q.exec(sql))
        return q.lastError().text();
    QStringList out;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
        out << values.join('/');
    }
    return out.join(' ');
}

/// A run of `meters` meters on stand 1 over `points` error points, every value present.
Run bigRun(int meters, int points)
{
    // Every point on stand 1, type 1, with a fit mean. For example, bigRun(20, 10) gives 20 meters
    // × 10 points = 200 result rows.
    Run r(points);
    for (int p = 1; p <= points; ++p) {
        r.point(p);
        for (int m = 1; m <= meters; ++m)
            r.at(p, 1).Mean[std::size_t(m)] = 0.1, r.at(p, 1).Deviation[std::size_t(m)] = 0.01;
    }
    QList<int> positions;
    for (int m = 1; m <= meters; ++m)
        positions << m;
    r.stand(1, 1, positions);
    return r;
}

// The kill test checks that every archived run has exactly this many meters, each with exactly
// this many points.
constexpr int ChildMeters = 60, ChildPoints = 10;

/// The child of the kill test: saves runs into the archive at `where` (a file's path or a
/// server's address) until it is killed.
int saveForever(const QString &where)
{
    // A text with "://" is taken as a server address; anything else is a file path.
    const std::optional<ServerAddress> server =
        where.contains(QLatin1String("://")) ? ServerAddress::parse(where, nullptr) : std::nullopt;
    // Opening returns an error text or nothing. The child reports any failure on stderr, which the
    // parent requires to be empty.
    if (const auto e = server ? ServerDatabase::open(*server, QStringLiteral("child"))
                              : Database::open(where, QStringLiteral("child"))) {
        std::fprintf(stderr, "%s\n", qPrintable(*e));
        return 1;
    }
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("child"));
    const Run r = bigRun(ChildMeters, ChildPoints);
    for (;;) {
        // Writes the same run again and again. After each completed write the line is flushed at
        // once, since SIGKILL would lose buffered output and the parent counts these lines.
        if (const QString e = archive::write(db, r.run); !e.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(e));
            return 1;
        }
        std::printf("saved\n");
        std::fflush(stdout);
    }
}

} // namespace

class TstArchiveSave : public QObject
{
    Q_OBJECT
    fixtures::WorkDir m_dir{true, true};
    // The "archive" connection, opened once in initTestCase and used by every test.
    QSqlDatabase m_db;

private slots:
    void initTestCase();
    void init();
    void runsPerMeterTypeAndMeterRows();
    void errorPointRoundingAndVerdict_data();
    void errorPointRoundingAndVerdict();
    void specialCodes_data();
    void specialCodes();
    void noPassWithoutAMeasurement();
    void failureInTheMiddleLeavesNothing();
    void databaseHeldByAnotherProgram();
    void killedWhileSavingLeavesWholeRuns();
};

void TstArchiveSave::initTestCase()
{
    // An empty optional means that the archive opened.
    QVERIFY(!fixtures::openArchive(m_dir, QStringLiteral("archive")).has_value());
    m_db = QSqlDatabase::database(QStringLiteral("archive"));
}

void TstArchiveSave::init()
{
    // Every test starts with no runs. The counts of TPositionCH and TResult below assume this
    // leaves those tables empty too.
    QSqlQuery q(m_db);
    QVERIFY(q.exec("DELETE FROM TMeasure"));
    // Lifts any write refusal on TResult that a test set, so it cannot reach the next test.
    QCOMPARE(fixtures::allowWrites(m_db, "TResult"), QString());
}

void TstArchiveSave::runsPerMeterTypeAndMeterRows()
{
    // Stands 1 and 2 carry type 7, stand 3 type 9: two runs, the first two stands under the first.
    Run r(1);
    r.point(1);
    r.stand(1, 7, {1, 2});
    r.stand(2, 7, {3});
    r.stand(3, 9, {1});
    for (int s : {1, 2, 3})
        for (int p : {1, 2, 3})
            r.at(1, s).Mean[std::size_t(p)] = 0.1, r.at(1, s).Deviation[std::size_t(p)] = 0.02;
    QCOMPARE(archive::write(m_db, r.run), QString());

    // The stands carry two meter types, so two runs are written, each under test index 1.
    QCOMPARE(countOf(m_db, "SELECT COUNT(*) FROM TMeasure"), 2);
    QCOMPARE(countOf(m_db, "SELECT COUNT(*) FROM TMeasure WHERE PPointerTip = 7 AND PPointerTest = 1"), 1);
    QCOMPARE(one(m_db, "SELECT PDate FROM TMeasure WHERE PPointerTip = 9").toString(),
             QString("2026-12-11T10:30:00.000"));
    // Under type 7 there are two meters from stand 1 and one from stand 2: three rows.
    QCOMPARE(countOf(m_db, "SELECT COUNT(*) FROM TPositionCH p JOIN TMeasure m ON p.PSecIndex = m.PIndex "
                         "WHERE m.PPointerTip = 7"), 3);
    QCOMPARE(rows(m_db, "SELECT PPositionStend, PPositionCh, PNumber FROM TPositionCH ORDER BY PIndex"),
             QString("1/1/SN1-1 1/2/SN1-2 2/3/SN2-3 3/1/SN3-1"));
    // One point × four meters = four result rows.
    QCOMPARE(countOf(m_db, "SELECT COUNT(*) FROM TResult"), 4);
    // A mean of 0.1 lies within ±0.5, so every meter is fit. With no special points, every special
    // code stays 0.
    QCOMPARE(countOf(m_db, "SELECT COUNT(*) FROM TPositionCH WHERE PTotal = 1 AND PSensitivity = 0 AND "
                         "PSamochod = 0 AND PCountDevice = 0 AND PCountDevice1 = 0"), 4);
}

void TstArchiveSave::errorPointRoundingAndVerdict_data()
{
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("km");
    QTest::addColumn<int>("lc");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("kmText");
    QTest::addColumn<int>("total");
    // The mean is rounded to three decimals before it is checked against the ±0.5 limits, so
    // 0.4996 → 0.5 is fit, while 0.5006 → 0.501 is over and gives total 2. The km text gains " L"
    // for lc 1 and " C" for lc 2; for example, km 0.5 with lc 1 gives "0.5 L".
    QTest::newRow("0.4996 is 0.5: at the limit, fit") << 0.4996 << 1.0 << 0 << 0.5 << "1" << 1;
    QTest::newRow("0.5005 is 0.5 (ties to even): fit") << 0.5005 << 1.0 << 0 << 0.5 << "1" << 1;
    QTest::newRow("0.5006 is 0.501: over") << 0.5006 << 0.5 << 1 << 0.501 << "0.5 L" << 2;
    QTest::newRow("-0.5004 is -0.5: fit") << -0.5004 << 0.8 << 2 << -0.5 << "0.8 C" << 1;
    QTest::newRow("-0.5006 under") << -0.5006 << -1.0 << 0 << -0.501 << "-1" << 2;
}

void TstArchiveSave::errorPointRoundingAndVerdict()
{
    QFETCH(double, mean);
    QFETCH(double, km);
    QFETCH(int, lc);
    QFETCH(double, stored);
    QFETCH(QString, kmText);
    QFETCH(int, total);
    Run r(1);
    ArchivePoint &p = r.point(1);
    p.km = km;
    p.lc = lc;
    p.angle = 240.4;
    r.stand(1, 1, {1});
    r.at(1, 1).Mean[1] = mean;
    // Stored as 0.012: three decimals, like the mean.
    r.at(1, 1).Deviation[1] = 0.01249;
    QCOMPARE(archive::write(m_db, r.run), QString());
    QSqlQuery q(m_db);
    QVERIFY(q.exec("SELECT PMeasure, PSKOMeasure, PKM, PAngle, PTimeM, PTimeS, PCountMeasure, PPointNumber FROM TResult"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), stored);
    QCOMPARE(q.value(1).toDouble(), 0.012);
    QCOMPARE(q.value(2).toString(), kmText);
    // The angle is stored whole: 240.4 → 240.
    QCOMPARE(q.value(3).toInt(), 240);
    // timeM is left unset, so it is stored as "0"; timeS is the default 30.
    QCOMPARE(q.value(4).toString(), QString("0"));
    QCOMPARE(q.value(5).toString(), QString("30"));
    QCOMPARE(q.value(6).toInt(), 3);
    QCOMPARE(q.value(7).toInt(), 1);
    QVERIFY(!q.next());
    QCOMPARE(one(m_db, "SELECT PTotal FROM TPositionCH").toInt(), total);
}

void TstArchiveSave::specialCodes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<double>("count");
    QTest::addColumn<double>("sum");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("total");
    // Sensitivity gives code 1 only when the pulses exceed the threshold: 1 > 0 passes, while 1
    // against 1 and 0 against 0 fail with 2. Creep gives 1 for two replies and 2 for one. A
    // register gives 1 for Sum 0 and 2 for Sum 1; a failing code makes the total 2.
    QTest::newRow("sensitivity, 1 pulse, threshold 0") << 1 << 0 << 1.0 << 0.0 << "PSensitivity" << 1 << 1;
    QTest::newRow("sensitivity, 1 pulse, threshold 1") << 1 << 1 << 1.0 << 0.0 << "PSensitivity" << 2 << 2;
    QTest::newRow("sensitivity, no reply") << 1 << 0 << 0.0 << 0.0 << "PSensitivity" << 2 << 2;
    QTest::newRow("creep, one reply: no creep") << 2 << 0 << 1.0 << 0.0 << "PSamochod" << 2 << 1;
    QTest::newRow("creep, two replies") << 2 << 0 << 2.0 << 0.0 << "PSamochod" << 1 << 2;
    QTest::newRow("register fit") << 3 << 0 << 0.0 << 0.0 << "PCountDevice" << 1 << 1;
    QTest::newRow("register not fit") << 3 << 0 << 0.0 << 1.0 << "PCountDevice" << 2 << 2;
    QTest::newRow("second register not fit") << 4 << 0 << 0.0 << 1.0 << "PCountDevice1" << 2 << 2;
    // A register the operator never judged is no pass: no code, and no verdict for the meter.
    QTest::newRow("register not judged") << 3 << 0 << 5.0 << RegisterNotJudged << "PCountDevice" << 0 << 0;
}

void TstArchiveSave::specialCodes()
{
    QFETCH(int, mode);
    QFETCH(int, threshold);
    QFETCH(double, count);
    QFETCH(double, sum);
    QFETCH(QString, column);
    QFETCH(int, code);
    QFETCH(int, total);
    Run r(1);
    ArchivePoint &p = r.point(1, mode);
    p.numberBuf = 12;
    p.percentU = 115;
    p.percentI = 0.4;
    p.timeM = 2;
    p.timeS = 5;
    p.energyKWh = 0.1;
    r.run.sensThreshold = threshold;
    // Set in every row; the exact rows compared below show how the register columns come out.
    r.run.energyCB1 = true; // the second register ends by energy
    r.stand(1, 1, {1});
    r.at(1, 1).Count[1] = count;
    r.at(1, 1).Sum[1] = sum;
    QCOMPARE(archive::write(m_db, r.run), QString());
    QCOMPARE(one(m_db, "SELECT " + column + " FROM TPositionCH").toInt(), code);
    QCOMPARE(one(m_db, "SELECT PTotal FROM TPositionCH").toInt(), total);
    // Special points write codes on the meter row, never result rows.
    QCOMPARE(countOf(m_db, "SELECT COUNT(*) FROM TResult"), 0);
    if (mode == 3) {
        QCOMPARE(rows(m_db, "SELECT PCountDeviceNumPoint, PCountDevicePersentU, PCountDevicePersentI, "
                            "PCountDeviceTimeM, PCountDeviceTimeS, PCountDeviceEnergy FROM TPositionCH"),
                 QString("12/115/0.4/2/5/0"));
    } else if (mode == 4) {
        QCOMPARE(rows(m_db, "SELECT PCountDeviceTimeM1, PCountDeviceTimeS1, PCountDeviceEnergy1 FROM TPositionCH"),
                 QString("0/0.1/1"));
    }
}

void TstArchiveSave::noPassWithoutAMeasurement()
{
    // Point 1 carried out, meter 1 read, meter 2 gave nothing; point 2 never carried out.
    // Meter 3 was not judged on its register, meter 4 neither, but failed point 1.
    Run r(3);
    r.point(1);
    r.point(2);
    r.point(3, 3);
    // Point 2 is marked as not carried out, so it gets no result rows.
    r.hasData[2] = 0;
    r.stand(1, 1, {1, 2, 3, 4});
    r.at(1, 1).Mean[1] = 0.1, r.at(1, 1).Deviation[1] = 0.01;
    r.at(1, 1).Mean[3] = 0.1, r.at(1, 1).Deviation[3] = 0.01;
    r.at(1, 1).Mean[4] = 0.7, r.at(1, 1).Deviation[4] = 0.01;
    // Meters 1 and 2 pass the register of point 3; meters 3 and 4 were not judged on it.
    r.at(3, 1).Sum[1] = r.at(3, 1).Sum[2] = RegisterFit;
    r.at(3, 1).Sum[3] = r.at(3, 1).Sum[4] = RegisterNotJudged;
    QCOMPARE(archive::write(m_db, r.run), QString());
    // Meter 2 has no mean at point 1, so it is not fit: total 2. Meter 3 is fit on point 1 but its
    // register was not judged, so it gets no verdict: 0. Meter 4's mean of 0.7 exceeds 0.5, so it
    // gets total 2 even without a register code.
    QCOMPARE(rows(m_db, "SELECT PPositionCh, PTotal, PCountDevice FROM TPositionCH ORDER BY PPositionCh"),
             QString("1/1/1 2/2/1 3/0/0 4/2/0"));
    // Only point 1 gives result rows. Meter 2's row is kept, with NULL values.
    QCOMPARE(rows(m_db, "SELECT c.PPositionCh, r.PPointNumber, r.PMeasure, r.PSKOMeasure FROM TResult r "
                        "JOIN TPositionCH c ON r.PSecIndex = c.PIndex ORDER BY r.PIndex"),
             QString("1/1/0.1/0.01 2/1/NULL/NULL 3/1/0.1/0.01 4/1/0.7/0.01"));
}

void TstArchiveSave::failureInTheMiddleLeavesNothing()
{
    // A refusal on inserting result rows for point 7, with the text "disk full", so the write
    // fails partway through a run.
    QCOMPARE(fixtures::refuseWrites(m_db, "INSERT", "TResult", "disk full", "NEW.PPointNumber = 7"), QString());
    const Run r = bigRun(20, 10);
    const QString e = archive::write(m_db, r.run);
    QVERIFY2(e.contains("disk full"), qPrintable(e));
    // All three tables are empty: the rows written before the failure did not stay.
    for (const char *table : {"TMeasure", "TPositionCH", "TResult"})
        QCOMPARE(countOf(m_db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 0);
    // Once the cause is gone the same run is saved whole.
    QCOMPARE(fixtures::allowWrites(m_db, "TResult"), QString());
    QCOMPARE(archive::write(m_db, r.run), QString());
    // 20 meters × 10 points.
    QCOMPARE(countOf(m_db, "SELECT COUNT(*) FROM TResult"), 200);
}

void TstArchiveSave::databaseHeldByAnotherProgram()
{
    QVERIFY(!fixtures::openArchive(m_dir, QStringLiteral("other")).has_value());
    {
        QSqlDatabase other = QSqlDatabase::database(QStringLiteral("other"));
        QSqlQuery hold(other);
        // The file is held whole for writing; on the server the run table is.
        const QStringList take = fixtures::archiveOnServer()
                                     ? QStringList{"BEGIN", "LOCK TABLE TMeasure IN EXCLUSIVE MODE"}
                                     : QStringList{"BEGIN IMMEDIATE"};
        for (const QString &sql : take)
            QVERIFY2(hold.exec(sql), qPrintable(hold.lastError().text()));
        const Run r = bigRun(2, 2);
        const QString e = archive::write(m_db, r.run); // waits out the busy time, then gives up
        QVERIFY2(e.startsWith("База данных занята другой программой ("), qPrintable(e));
        // Releasing the hold lets the same run go through on the next try.
        QVERIFY(hold.exec("ROLLBACK"));
        QCOMPARE(archive::write(m_db, r.run), QString());
    }
    // The second connection is closed before the count, so it holds nothing while the count is
    // taken.
    Database::close(QStringLiteral("other"));
    // Two meters from the one write that succeeded.
    QCOMPARE(countOf(m_db, "SELECT COUNT(*) FROM TPositionCH"), 2);
}

void TstArchiveSave::killedWhileSavingLeavesWholeRuns()
{
    int saved = 0;
    // 24 child processes, each killed at a random moment 20–399 ms after it starts.
    for (int kill = 0; kill < 24; ++kill) {
        QProcess child;
        // Starts this same test program with --save-child, which main turns into saveForever.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--save-child", fixtures::archiveOnServer() ? m_dir.server().url() : m_dir.databasePath()});
        QVERIFY(child.waitForStarted(5000));
        QTest::qWait(int(QRandomGenerator::global()->bounded(20, 400)));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(5000));
        // Counts the runs that the child reported as complete.
        saved += int(child.readAllStandardOutput().count("saved\n"));
        // The child must have been stopped only by the kill, never by a write error.
        QCOMPARE(QString::fromLocal8Bit(child.readAllStandardError()), QString());
    }
    if (!fixtures::archiveOnServer()) { // the server keeps its own files and checks the links itself
        QCOMPARE(one(m_db, "PRAGMA integrity_check").toString(), QString("ok"));
        QCOMPARE(countOf(m_db, "PRAGMA foreign_key_check"), -1); // no rows: no orphans
    }
    // Every run there is whole: all its meters, each with all its points.
    const int runs = countOf(m_db, "SELECT COUNT(*) FROM TMeasure");
    // A run can be complete in the archive before its "saved" line is printed, so there may be
    // more runs than lines, never fewer.
    QVERIFY2(runs >= saved, qPrintable(QStringLiteral("%1 runs, %2 reported").arg(runs).arg(saved)));
    // A run with fewer or more than 60 meter rows would count as broken.
    QCOMPARE(countOf(m_db, "SELECT COUNT(*) FROM (SELECT m.PIndex FROM TMeasure m LEFT JOIN TPositionCH p "
                         "ON p.PSecIndex = m.PIndex GROUP BY m.PIndex HAVING COUNT(p.PIndex) <> " + QString::number(ChildMeters) + ") AS broken"), 0);
    // Likewise, every meter row must have exactly 10 result rows.
    QCOMPARE(countOf(m_db, "SELECT COUNT(*) FROM (SELECT p.PIndex FROM TPositionCH p LEFT JOIN TResult r "
                         "ON r.PSecIndex = p.PIndex GROUP BY p.PIndex HAVING COUNT(r.PIndex) <> " + QString::number(ChildPoints) + ") AS broken"), 0);
    qInfo("%d kills, %d runs in the archive", 24, runs);
}

// A hand-written main instead of QTEST_MAIN, so the same program can run as the saving child when
// given exactly "--save-child" and a location.
int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--save-child") == 0) {
        QCoreApplication app(argc, argv);
        return saveForever(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TstArchiveSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_archivesave.moc"
