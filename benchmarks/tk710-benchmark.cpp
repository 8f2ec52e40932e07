// tk710-benchmark SUBCOMMAND: speed and memory figures of the bench controller and the
// database program, one `name: value unit` line a figure. Subcommands: run, save, archive,
// password, arshin.
#include "benchmarks/ArchiveBenchmark.h"
#include "benchmarks/ArshinBenchmark.h"
#include "benchmarks/PasswordBenchmark.h"
#include "benchmarks/RunBenchmark.h"
#include "benchmarks/SaveBenchmark.h"

#include <QApplication>
#include <QByteArray>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    // The windows are real but nobody looks at them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char *command = argc > 1 ? argv[1] : "";
    if (std::strcmp(command, "run") == 0)
        return benchmarks::runVerification();
    if (std::strcmp(command, "save") == 0)
        return benchmarks::saveRun();
    if (std::strcmp(command, "archive") == 0)
        return benchmarks::browseArchive();
    if (std::strcmp(command, "password") == 0)
        return benchmarks::passwordCost();
    if (std::strcmp(command, "arshin") == 0)
        return benchmarks::exportToRegister();
    std::fprintf(stderr, "usage: tk710-benchmark run | save | archive | password | arshin\n");
    return 2;
}
