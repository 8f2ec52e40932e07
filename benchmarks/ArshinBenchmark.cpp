/*
 * Times the export of verification results to the register on a generated archive. The archive has
 * 12 runs of 1000 meters each, and every tenth meter is unfit and has ten point results.
 * exportResults runs over December 2026, which covers every run. The time and the counts of
 * results and files are printed. The exit code is 0 only when the export counted all 12 000
 * meters.
 */
#include "benchmarks/ArshinBenchmark.h"

#include "arshin/ArshinExport.h"
#include "arshin/TypeRegister.h"
#include "common/Database.h"
#include "tests/fixtures/Fixtures.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace benchmarks {

namespace {

constexpr int Runs = 12, MetersPerRun = 1000, PointsPerMeter = 10;

// Adds the type register entry, then every run, meter and point in one transaction. Returns false
// at the first failing step, and the caller prints db.lastError().
bool fillArchive(QSqlDatabase &db)
{
    // Every run below points at type key 1 through PPointerTip, so the register entry is written
    // with that key.
    if (!arshin::typeRegister::write(db, 1, {QStringLiteral("52425-13"), 16, {}}).isEmpty() || !db.transaction())
        return false;
    QSqlQuery run(db), meter(db), point(db);
    run.prepare(QStringLiteral("INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES (?, 1, 1)"));
    meter.prepare(QStringLiteral("INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber, PTotal, PSamochod) "
                                 "VALUES (?, ?, ?, ?, ?, 2)"));
    point.prepare(QStringLiteral("INSERT INTO TResult (PSecIndex, PPointNumber, PMeasure, PMeasureMin, PMeasureMax) "
                                 "VALUES (?, ?, ?, -1, 1)"));
    for (int r = 0; r < Runs; ++r) {
        // For r from 0 to 11 this gives 2026-12-01 to 2026-12-12, all inside the export's from and
        // to dates.
        run.addBindValue(QStringLiteral("2026-12-%1T10:00:00.000").arg(r + 1, 2, 10, QLatin1Char('0')));
        if (!run.exec())
            return false;
        const qint64 runId = run.lastInsertId().toLongLong();
        for (int m = 0; m < MetersPerRun; ++m) {
            // Meters 9, 19, … 999 are unfit: 100 per run, 1200 in all.
            const bool unfit = m % 10 == 9;
            meter.addBindValue(runId);
            // Stand position and channel: m = 257 gives stand 3 and channel 58.
            meter.addBindValue(m / 100 + 1);
            meter.addBindValue(m % 100 + 1);
            // A two-digit run plus a six-digit meter index, e.g. r = 0 and m = 42 give "01000042",
            // so every number in the archive is distinct.
            meter.addBindValue(QStringLiteral("%1%2").arg(r + 1, 2, 10, QLatin1Char('0')).arg(m, 6, 10, QLatin1Char('0')));
            meter.addBindValue(unfit ? 2 : 1);
            if (!meter.exec())
                return false;
            const qint64 meterId = meter.lastInsertId().toLongLong();
            // Only unfit meters get point results.
            for (int p = 1; unfit && p <= PointsPerMeter; ++p) {
                point.addBindValue(meterId);
                point.addBindValue(p);
                // Points 3, 6 and 9 store 1.5, above their PMeasureMax of 1. The others store 0.1.
                point.addBindValue(p % 3 == 0 ? 1.5 : 0.1);
                if (!point.exec())
                    return false;
            }
        }
    }
    return db.commit();
}

} // namespace

int exportToRegister()
{
    fixtures::WorkDir dir(true, true);
    const QString connection = QStringLiteral("benchmark-arshin");
    if (const auto error = Database::open(dir.databasePath(), connection)) {
        std::fprintf(stderr, "%s\n", qPrintable(*error));
        return 1;
    }
    int status = 1;
    {
        // The scope ends this handle before Database::close removes the connection.
        QSqlDatabase db = QSqlDatabase::database(connection);
        if (!fillArchive(db)) {
            std::fprintf(stderr, "archive not filled: %s\n", qPrintable(db.lastError().text()));
        } else {
            arshin::ExportOptions options;
            options.from = QDate(2026, 12, 1);
            options.to = QDate(2026, 12, 31);
            options.lab.signCipher = QStringLiteral("ГЭЛ");
            options.lab.docTitle = QStringLiteral("МП 000-00");
            options.lab.etalonNumber = QStringLiteral("3.1.ААА.0001.2026");
            options.lab.conditions = {QStringLiteral("23 °C"), QStringLiteral("101,3 кПа"), QStringLiteral("60 %"), {}};
            options.folder = dir.path();
            options.now = QDateTime::currentDateTime();
            QElapsedTimer timer;
            timer.start();
            const arshin::ExportSummary summary = arshin::exportResults(db, options);
            const double seconds = timer.nsecsElapsed() / 1e9;
            if (!summary.error.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(summary.error));
            } else {
                std::printf("arshin_export: %.3f s\n", seconds);
                std::printf("arshin_results: %d count\n", summary.fit + summary.unfit);
                std::printf("arshin_files: %lld count\n", static_cast<long long>(summary.files.size()));
                // 12 × 1000 = 12 000 expected. Any other total makes the exit code 1.
                status = summary.fit + summary.unfit == Runs * MetersPerRun ? 0 : 1;
            }
        }
    }
    Database::close(connection);
    return status;
}

} // namespace benchmarks
