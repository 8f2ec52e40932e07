// tk710-test-saver URL TAG RUNS: a bench controller's save, RUNS times, into the archive on
// the server at URL — the controller's own archive writer, one run of one stand with ten
// meters and three error points each time, the meters' serial numbers "TAG-run-stand-position".
// The concurrency test starts several at once beside a browsing database program. Prints
// each failure on stderr; exit code 0 only when every run was saved.
#include "bench/data/ArchiveWriter.h"
#include "common/ServerDatabase.h"
#include "tests/fixtures/MadeUpRun.h"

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
    fixtures::MadeUpRun made(1, 10, 3, [](int, int, int m) { return 0.01 * m; });
    int failed = 0;
    for (int r = 1; r <= args[3].toInt(); ++r) {
        made.nameMeters(QStringLiteral("%1-%2").arg(args[2]).arg(r));
        made.run.when = QDateTime::currentDateTime();
        if (const QString e = bench::archive::write(QSqlDatabase::database(QStringLiteral("saver")), made.run); !e.isEmpty()) {
            std::fprintf(stderr, "run %d: %s\n", r, qPrintable(e));
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
