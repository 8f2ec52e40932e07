// tk710-test-saver URL TAG RUNS: a bench controller's save, RUNS times, into the archive on
// the server at URL — the controller's own archive writer, one run of one stand with ten
// meters and three error points each time, the meters' serial numbers "TAG-run-position".
// The concurrency test starts several at once beside a browsing database program. Prints
// each failure on stderr; exit code 0 only when every run was saved.
#include "bench/data/ArchiveWriter.h"
#include "common/ServerDatabase.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    QString error;
    const std::optional<ServerAddress> server = ServerAddress::parse(args[1], &error);
    if (!server)
        return 2;
    if (const auto failure = ServerDatabase::open(*server, QStringLiteral("saver"))) {
        std::fprintf(stderr, "%s\n", qPrintable(*failure));
        return 1;
    }
    constexpr int Points = 3, Meters = 10;
    bench::ResultsBuffer results(Points + 1);
    std::vector<quint8> hasData(Points + 1, 1);
    hasData[0] = 0;
    bench::ArchiveRun run;
    run.testIndex = 1;
    run.results = &results;
    run.pointHasData = &hasData;
    for (int p = 1; p <= Points; ++p) {
        bench::ArchivePoint pt;
        pt.number = pt.numberBuf = p;
        pt.percentU = 100;
        pt.percentI = 10.0 * p;
        pt.timeS = 10;
        pt.measureMax = 1;
        pt.measureMin = -1;
        pt.countMeasure = 3;
        run.points << pt;
        for (int m = 1; m <= Meters; ++m)
            results[std::size_t(p)][1].Mean[std::size_t(m)] = 0.01 * m;
    }
    int failed = 0;
    for (int r = 1; r <= args[3].toInt(); ++r) {
        bench::ArchiveStand stand{1, 1, {}};
        for (int m = 1; m <= Meters; ++m)
            stand.meters << bench::ArchiveStand::Meter{m, QStringLiteral("%1-%2-%3").arg(args[2]).arg(r).arg(m)};
        run.stands = {stand};
        run.when = QDateTime::currentDateTime();
        if (const QString e = bench::archive::write(QSqlDatabase::database(QStringLiteral("saver")), run); !e.isEmpty()) {
            std::fprintf(stderr, "run %d: %s\n", r, qPrintable(e));
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
