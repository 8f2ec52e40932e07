// tk710-benchmark SUBCOMMAND: speed and memory figures of the bench controller and the
// database program, one `name: value unit` line a figure. Subcommands: run, save, archive,
// password, arshin, statistics.
#include "benchmarks/ArchiveBenchmark.h"
#include "benchmarks/ArshinBenchmark.h"
#include "benchmarks/PasswordBenchmark.h"
#include "benchmarks/RunBenchmark.h"
#include "benchmarks/SaveBenchmark.h"
#include "benchmarks/StatisticsBenchmark.h"

#include <QApplication>
#include <QByteArray>
#include <cstdio>
#include <cstring>
#include <optional>

int main(int argc, char **argv)
{
    // The windows are real but nobody looks at them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char *command = argc > 1 ? argv[1] : "";
    if (std::strcmp(command, "run") == 0)
        return benchmarks::runVerification();
    // `save --server URL`, `archive --server URL`: the same on the lab's PostgreSQL server.
    std::optional<ServerAddress> server;
    if (argc == 4 && std::strcmp(argv[2], "--server") == 0) {
        QString error;
        server = ServerAddress::parse(QString::fromLocal8Bit(argv[3]), &error);
        if (!server) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
    }
    if (std::strcmp(command, "save") == 0)
        return server ? benchmarks::saveRunOnServer(*server) : benchmarks::saveRun();
    if (std::strcmp(command, "archive") == 0)
        return benchmarks::browseArchive(server);
    if (std::strcmp(command, "password") == 0)
        return benchmarks::passwordCost();
    if (std::strcmp(command, "arshin") == 0)
        return benchmarks::exportToRegister();
    if (std::strcmp(command, "statistics") == 0)
        return benchmarks::archiveStatistics();
    std::fprintf(stderr, "usage: tk710-benchmark run | save [--server URL] | archive [--server URL] | password | arshin | statistics\n");
    return 2;
}
