/*
 * Times the program's statistics queries on the archive benchmark's archive. It finds the latest
 * run in TMeasure, takes its meter type and test over the year up to that run's date, and calls
 * pointFigures, totalFigures and, for the first point, pointErrors. The seconds cover the three
 * queries together, and the counts they found go to stderr. The result stays 1 when the archive is
 * missing or does not open, holds no run, or any query reports a failure.
 */
#include "benchmarks/StatisticsBenchmark.h"

#include "base/statistics/StatisticsQuery.h"
#include "benchmarks/ArchiveBenchmark.h"
#include "common/Database.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>

namespace benchmarks {

int archiveStatistics()
{
    const std::optional<QString> path = benchmarkArchive();
    if (!path)
        return 1;
    const QString connection = QStringLiteral("bench-statistics");
    if (const auto refused = Database::open(*path, connection)) {
        std::fprintf(stderr, "the archive does not open: %s\n", qPrintable(*refused));
        return 1;
    }
    int status = 1;
    {
        QSqlDatabase db = QSqlDatabase::database(connection);
        // The type and test of the latest run, over the year up to its day.
        QSqlQuery latest(db);
        if (latest.exec(QStringLiteral("SELECT PDate, PPointerTip, PPointerTest FROM TMeasure ORDER BY PDate DESC LIMIT 1")) &&
            latest.next()) {
            // A date that does not parse falls back to an empty QDateTime and so an invalid date,
            // rather than stopping.
            const QDate to = Database::parseDateTimeText(latest.value(0).toString()).value_or(QDateTime()).date();
            const base::statistics::Choice choice{to.addYears(-1), to, latest.value(1), latest.value(2)};
            // Releases the SELECT before the timed queries use the same connection.
            latest.finish();
            QString failure;
            QElapsedTimer clock;
            clock.start();
            const auto points = base::statistics::pointFigures(db, choice, &failure);
            const auto total = base::statistics::totalFigures(db, choice, &failure);
            // The histogram is only asked for when there is a first point. The three calls share
            // one failure text, so a failure in any of them is reported below.
            const auto errors = points.isEmpty() ? QList<double>()
                                                 : base::statistics::pointErrors(db, choice, points.first().point, &failure);
            const double secs = double(clock.nsecsElapsed()) / 1e9;
            qint64 results = 0;
            for (const auto &p : points)
                results += p.count;
            if (!failure.isEmpty() || points.isEmpty()) {
                std::fprintf(stderr, "nothing counted: %s\n", qPrintable(failure));
            } else {
                std::printf("statistics: %.3f s\n", secs);
                std::fprintf(stderr, "%lld results of %lld meters at %lld points, %lld readings in the histogram\n",
                             results, total.fit + total.notFit + total.noData, qint64(points.size()), qint64(errors.size()));
                status = 0;
            }
        }
    }
    Database::close(connection);
    return status;
}

} // namespace benchmarks
