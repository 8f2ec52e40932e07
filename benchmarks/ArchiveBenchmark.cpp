#include "benchmarks/ArchiveBenchmark.h"

#include "base/archive/QueryStatement.h"
#include "base/archive/TFArchiv.h"
#include "base/archive/TFSQL.h"
#include "base/shell/BaseStart.h"
#include "base/grid/DBGrid.h"
#include "base/grid/DBNavigator.h"
#include "base/export/ExportTargets.h"
#include "base/data/ReadDataSet.h"
#include "base/data/TDM.h"
#include "base/shell/TFExpert.h"
#include "common/ArchiveMigration.h"
#include "common/Database.h"
#include "common/DatabaseInit.h"
#include "common/RegistryIni.h"
#include "common/ServerDatabase.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/ScriptedPrompts.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMdiArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace benchmarks {

namespace {

constexpr qint64 Runs = 50000;
constexpr int MetersPerRun = 10;
constexpr int PointsPerMeter = 20;
constexpr int Moves = 50; ///< runs stepped through for archive_move

const QString BuildConnection = QStringLiteral("bench-archive");

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

double seconds(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

/// The archive's folder, kept between runs: bench-archive/ beside the programs' bin/.
QString archiveFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-archive"));
}

QList<qint64> keys(QSqlDatabase db, const QString &table)
{
    QList<qint64> out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT PIndex FROM %1 ORDER BY PIndex").arg(table));
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

/// The file holds an archive of the benchmark's size.
bool hasTheSize(const QString &path)
{
    if (!QFile::exists(path) || Database::open(path, BuildConnection))
        return false;
    bool same = false;
    {
        QSqlQuery q(QSqlDatabase::database(BuildConnection));
        same = q.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM TMeasure), (SELECT COUNT(*) FROM TPositionCH), "
                                     "(SELECT COUNT(*) FROM TResult)")) &&
               q.next() && q.value(0).toLongLong() == Runs && q.value(1).toLongLong() == Runs * MetersPerRun &&
               q.value(2).toLongLong() == Runs * MetersPerRun * PointsPerMeter;
    }
    Database::close(BuildConnection);
    return same;
}

/// Points of a 20-step test: load, power factor as the controller stores it, phase angle.
struct Point
{
    double percentI;
    const char *km;
    int angle;
};
const Point Points[PointsPerMeter] = {
    {5, "1", 0},     {10, "1", 0},     {20, "1", 0},     {50, "1", 0},     {100, "1", 0},
    {200, "1", 0},   {400, "1", 0},    {600, "1", 0},    {10, "0.5 L", 60}, {20, "0.5 L", 60},
    {50, "0.5 L", 60}, {100, "0.5 L", 60}, {200, "0.5 L", 60}, {10, "0.8 C", 323}, {20, "0.8 C", 323},
    {50, "0.8 C", 323}, {100, "0.8 C", 323}, {200, "0.8 C", 323}, {5, "-1", 180}, {100, "-1", 180},
};

/// The runs, meters and results of the archive into a demo database, in one write
/// transaction through prepared statements. Empty string or what went wrong.
QString fill(QSqlDatabase db)
{
    const QList<qint64> tips = keys(db, QStringLiteral("TTip")), tests = keys(db, QStringLiteral("TTest"));
    if (tips.isEmpty() || tests.isEmpty())
        return QStringLiteral("the demo database has no types or tests");
    WriteTransaction transaction(db);
    if (!transaction.isActive())
        return transaction.error();
    QSqlQuery run(db), meter(db), result(db);
    if (!run.prepare(QStringLiteral("INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES (?, ?, ?)")) ||
        !meter.prepare(QStringLiteral(
            "INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber, PSensitivity, PSamochod, "
            "PCountDevice, PCountDevice1, PTotal) VALUES (?, ?, ?, ?, 1, 2, 1, 0, ?)")) ||
        !result.prepare(QStringLiteral(
            "INSERT INTO TResult (PSecIndex, PPointNumber, PPersentU, PPersentI, PKM, PMeasure, PSKOMeasure, "
            "PMeasureMax, PMeasureMin, PInverseTok, PCountMeasure, PTimeM, PTimeS, PAngle) "
            "VALUES (?, ?, 100, ?, ?, ?, 0.012, 1, -1, 0, 3, '0', '10', ?)")))
        return Database::engineMessage(run.lastError().isValid() ? run.lastError()
                                       : meter.lastError().isValid() ? meter.lastError() : result.lastError());
    const QDateTime start(QDate(2019, 1, 9), QTime(8, 0));
    quint32 noise = 12345;
    for (qint64 r = 0; r < Runs; ++r) {
        // Hours apart, saved out of date order, as after a clock set right.
        run.addBindValue(Database::dateTimeText(start.addSecs(3600 * ((r * 7919) % Runs))));
        run.addBindValue(tips[r % tips.size()]);
        run.addBindValue(tests[r % tests.size()]);
        if (!run.exec())
            return Database::engineMessage(run.lastError());
        const QVariant runKey = run.lastInsertId();
        for (int m = 1; m <= MetersPerRun; ++m) {
            // The errors of one meter, in thousandths; a few lie outside ±1 %.
            int errors[PointsPerMeter];
            bool fit = true;
            for (int &e : errors) {
                noise = noise * 1103515245u + 12345u;
                e = int((noise >> 8) % 2401) - 1200;
                fit = fit && e >= -1000 && e <= 1000;
            }
            meter.addBindValue(runKey);
            meter.addBindValue(int(1 + r % 10));
            meter.addBindValue(m);
            meter.addBindValue(QStringLiteral("%1").arg(r * MetersPerRun + m, 9, 10, QLatin1Char('0')));
            meter.addBindValue(fit ? 1 : 2);
            if (!meter.exec())
                return Database::engineMessage(meter.lastError());
            const QVariant meterKey = meter.lastInsertId();
            for (int p = 0; p < PointsPerMeter; ++p) {
                result.addBindValue(meterKey);
                result.addBindValue(p + 1);
                result.addBindValue(Points[p].percentI);
                result.addBindValue(QString::fromLatin1(Points[p].km));
                result.addBindValue(errors[p] / 1000.0);
                result.addBindValue(Points[p].angle);
                if (!result.exec())
                    return Database::engineMessage(result.lastError());
            }
        }
    }
    return transaction.commit() ? QString() : transaction.error();
}

/// Makes the archive at `path`: a demo database under a temporary name, filled, then put in
/// place, so an interrupted build never leaves a file that looks finished.
QString build(const QString &path)
{
    const QString part = path + QStringLiteral(".part");
    for (const QString &f : {path, part, part + QStringLiteral("-wal"), part + QStringLiteral("-shm")})
        QFile::remove(f);
    if (const QString e = DatabaseInit::createDatabase(part, true); !e.isEmpty())
        return e;
    if (const auto e = Database::open(part, BuildConnection))
        return *e;
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::database(BuildConnection);
        QSqlQuery q(db);
        // A file nobody else has open yet: no need to log every new page twice.
        for (const char *pragma : {"PRAGMA journal_mode = DELETE", "PRAGMA synchronous = OFF"})
            q.exec(QString::fromLatin1(pragma));
        failure = fill(db);
        q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    }
    Database::close(BuildConnection);
    if (failure.isEmpty() && !QFile::rename(part, path))
        failure = QStringLiteral("cannot rename %1").arg(part);
    return failure;
}

/// The archive window's screen as the user sees it: every grid painted.
void paint(base::TFArchiv &archive)
{
    archive.grab();
}

/// archive_query: "Выбор данных" over the whole archive — the date, type, number, point and
/// error of every result, runs, meters and results joined — until "Данные из архива" shows
/// its first screen. False when it showed no rows or read them all at once.
bool measureArchiveQuery(base::TFExpert &main, base::TDM &dm)
{
    using namespace base::query;
    QueryChoices choices;
    for (const Field f : {Date, Tip, Number, NumPoint, Measure})
        choices.fields[f] = true;
    const QueryAssembly assembly = assembleQuery(choices);
    auto &result = *main.child<base::TFSQL>();
    main.mdiArea()->setActiveSubWindow(&result);
    result.showMaximized();
    QElapsedTimer clock;
    clock.start();
    const QString failure = assembly.statement ? result.showQuery(*assembly.statement) : QStringLiteral("no statement");
    result.grab();
    std::printf("archive_query: %.3f s\n", seconds(clock));
    if (!failure.isEmpty() || dm.ADOSQL->isEmpty() || !dm.ADOSQL->canFetchMore()) {
        std::fprintf(stderr, "the query did not show the first rows of the archive: %s\n", qPrintable(failure));
        return false;
    }
    return true;
}

/// archive_export_<target>: the point results of every meter of the current run (a few
/// hundred rows picked out of the whole archive by its keys) exported to each target, as
/// "Экспорт" writes them, into a scratch folder.
bool measureExports(base::TDM &dm, const QString &folder)
{
    struct Target
    {
        base::ExportTarget target;
        const char *name;
        const char *file;
    };
    const Target targets[] = {{base::ExportTarget::Database, "sqlite", "run.db"},
                              {base::ExportTarget::DBase4, "dbase", "run.dbf"},
                              {base::ExportTarget::Paradox7, "paradox", "run.db"},
                              {base::ExportTarget::Workbook, "xlsx", "run.xlsx"}};
    const base::ExportSource source{
        QStringLiteral("Select TPositionCH.PPositionStend, TPositionCH.PPositionCh, TResult.PPointNumber, "
                       "TResult.PMeasure, TResult.PMeasureMax "),
        QStringLiteral(" from TPositionCH INNER JOIN TResult ON TPositionCH.PIndex = TResult.PSecIndex "
                       "where TPositionCH.PSecIndex=?"),
        {dm.ADOMeasure->value(dm.ADOMeasure->currentRow(), QStringLiteral("PIndex"))}};
    bool ok = true;
    for (const Target &t : targets) {
        const QString dir = folder + QLatin1Char('/') + QLatin1String(t.name);
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        QElapsedTimer clock;
        clock.start();
        const QString failure =
            base::exportTo(dm.database(), source, t.target, dir + QLatin1Char('/') + QLatin1String(t.file),
                           QStringLiteral("results"));
        std::printf("archive_export_%s: %.3f s\n", t.name, seconds(clock));
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "export to %s failed: %s\n", t.name, qPrintable(failure));
            ok = false;
        }
    }
    return ok;
}

} // namespace

namespace {

/// The server's archive: the file's, moved there once (tables made where the database is
/// empty). Empty, or why not.
QString archiveOnServer(const QString &file, const ServerAddress &server)
{
    const QString probe = QStringLiteral("bench-archive-server");
    qint64 runs = -1;
    if (!ServerDatabase::open(server, probe)) {
        QSqlQuery q(QSqlDatabase::database(probe));
        runs = q.exec(QStringLiteral("SELECT COUNT(*) FROM TMeasure")) && q.next() ? q.value(0).toLongLong() : -1;
    } else if (const QString e = DatabaseInit::createServerDatabase(server, true); !e.isEmpty()) {
        return e;
    } else {
        runs = 0;
    }
    Database::close(probe);
    if (runs >= Runs)
        return {};
    if (runs != 0)
        return QStringLiteral("the server's archive holds %1 runs, neither none nor the benchmark's").arg(runs);
    std::fprintf(stderr, "moving the archive to %s ...\n", qPrintable(server.displayText()));
    QElapsedTimer clock;
    clock.start();
    const ArchiveMigration::Result moved = ArchiveMigration::migrate(file, server);
    std::fprintf(stderr, "moved in %.0f s\n", seconds(clock));
    return moved.error;
}

} // namespace

std::optional<QString> benchmarkArchive()
{
    const QString folder = archiveFolder();
    const QString path = folder + QLatin1Char('/') + Database::FileName;
    QDir().mkpath(folder);
    if (!hasTheSize(path)) {
        std::fprintf(stderr, "building the archive in %s ...\n", qPrintable(folder));
        QElapsedTimer clock;
        clock.start();
        if (const QString e = build(path); !e.isEmpty()) {
            std::fprintf(stderr, "the archive could not be built: %s\n", qPrintable(e));
            return std::nullopt;
        }
        std::fprintf(stderr, "built in %.0f s\n", seconds(clock));
    }
    return path;
}

int browseArchive(const std::optional<ServerAddress> &server)
{
    const std::optional<QString> built = benchmarkArchive();
    if (!built)
        return 1;
    const QString path = *built;
    const QString folder = archiveFolder();

    if (server) {
        if (const QString e = archiveOnServer(path, *server); !e.isEmpty()) {
            std::fprintf(stderr, "the archive is not on the server: %s\n", qPrintable(e));
            return 1;
        }
        QElapsedTimer clock;
        clock.start();
        const std::optional<QString> refused = ServerDatabase::open(*server, BuildConnection);
        const double openSecs = seconds(clock);
        Database::close(BuildConnection);
        if (refused) {
            std::fprintf(stderr, "the archive does not open: %s\n", qPrintable(*refused));
            return 1;
        }
        std::printf("archive_open: %.3f s\n", openSecs);
    }
    // Opening the archive as both programs do: every table and column compared with the
    // schema and every page checked; then the page check alone.
    if (!server) {
        QElapsedTimer clock;
        clock.start();
        const std::optional<QString> refused = Database::open(path, BuildConnection);
        const double openSecs = seconds(clock);
        double checkSecs = 0;
        if (!refused) {
            QSqlQuery q(QSqlDatabase::database(BuildConnection));
            clock.restart();
            const bool sound = q.exec(QStringLiteral("PRAGMA quick_check(1)")) && q.next() &&
                               q.value(0).toString() == QLatin1String("ok");
            checkSecs = seconds(clock);
            q.finish();
            if (!sound) {
                std::fprintf(stderr, "the archive's pages are not sound\n");
                return 1;
            }
        }
        Database::close(BuildConnection);
        if (refused) {
            std::fprintf(stderr, "the archive does not open: %s\n", qPrintable(*refused));
            return 1;
        }
        std::printf("archive_size: %.0f MB\n", QFileInfo(path).size() / 1e6);
        std::printf("archive_open: %.3f s\n", openSecs);
        std::printf("archive_quick_check: %.3f s\n", checkSecs);
    }

    // The program in the archive's folder, with a registry and a temp folder of its own.
    fixtures::WorkDir scratch(false);
    fixtures::UseWorkDir use(scratch);
    QDir::setCurrent(folder);
    if (server && !server->store(*RegistryIni::openFile(scratch.registryPath()))) {
        std::fprintf(stderr, "the server's address was not written\n");
        return 1;
    }
    ScriptedPrompts prompts; // the login is accepted as it comes up: "User", no password
    int status = 0;
    {
        QElapsedTimer clock;
        clock.start();
        int exitCode = 0;
        const std::unique_ptr<base::BaseSession> session = base::startBase(prompts, &exitCode);
        if (!session) {
            std::fprintf(stderr, "the program did not start: %s\n", qPrintable(prompts.texts().join(" | ")));
            return 1;
        }
        base::TFExpert &main = *session->mainWindow();
        base::TDM &dm = *session->dm();
        main.show();
        QCoreApplication::processEvents(); // the login at first show
        if (!main.isVisible()) {
            std::fprintf(stderr, "the login failed: %s\n", qPrintable(prompts.texts().join(" | ")));
            return 1;
        }
        auto &archive = *main.child<base::TFArchiv>();
        main.mdiArea()->setActiveSubWindow(&archive);
        archive.showMaximized();
        paint(archive);
        std::printf("archive_first_screen: %.3f s\n", seconds(clock));

        // Run after run as the user steps down the list: its meters and the first meter's
        // results are read and shown each time.
        double slowest = 0;
        base::DBNavigator &navigator = *archive.navigator();
        navigator.bind(dm.ADOMeasure);
        for (int i = 0; i < Moves; ++i) {
            clock.restart();
            navigator.DataSetNext1->trigger();
            paint(archive);
            slowest = std::max(slowest, seconds(clock));
        }
        if (dm.ADOMeasure->currentRow() != Moves || dm.ADOPosition->rowCount() != MetersPerRun ||
            dm.ADOResult->rowCount() != PointsPerMeter) {
            std::fprintf(stderr, "the moves did not show a run with its meters and results\n");
            status = 1;
        }
        std::printf("archive_move: %.3f s\n", slowest);

        // A click on the title "Дата": the whole archive by date, its first screen shown.
        QHeaderView &header = *archive.DBTest->horizontalHeader();
        const int dateColumn = dm.ADOMeasure->fieldIndex(QStringLiteral("PDate"));
        clock.restart();
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                          QPoint(header.sectionViewportPosition(dateColumn) + 5, header.height() / 2));
        paint(archive);
        std::printf("archive_sort: %.3f s\n", seconds(clock));
        if (dm.ADOMeasure->sort() != QStringLiteral("PDate ASC")) {
            std::fprintf(stderr, "the title click did not sort the runs by date\n");
            status = 1;
        }

        // "Последняя запись" (the whole list read), then F5 standing there: the run is found
        // again among the rows read anew.
        clock.restart();
        navigator.DataSetLast1->trigger();
        paint(archive);
        std::printf("archive_last: %.3f s\n", seconds(clock));
        const QVariant lastRun = dm.ADOMeasure->currentValue(QStringLiteral("PIndex"));
        clock.restart();
        main.ARefrech->trigger();
        paint(archive);
        std::printf("archive_refresh_at_last: %.3f s\n", seconds(clock));
        if (dm.ADOMeasure->currentValue(QStringLiteral("PIndex")) != lastRun) {
            std::fprintf(stderr, "F5 did not keep the last run current\n");
            status = 1;
        }

        if (!measureArchiveQuery(main, dm))
            status = 1;

        if (!measureExports(dm, scratch.filePath(QStringLiteral("export"))))
            status = 1;

        main.close();
    }
    std::printf("peak_rss: %.1f MB\n", peakRssMb());
    return status;
}

} // namespace benchmarks
