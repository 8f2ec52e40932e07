#include "benchmarks/RunBenchmark.h"

#include "bench/data/TDM.h"
#include "bench/run/PointPlan.h"
#include "bench/run/TFTest.h"
#include "bench/shell/MainConfig.h"
#include "bench/shell/TFMain.h"
#include "common/DatabaseInit.h"
#include "sim/SimSource.h"
#include "tests/fixtures/ControllerWindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace benchmarks {

namespace {

constexpr int Stands = 10;
constexpr int Positions = 100;
constexpr int Steps = 20;
constexpr qint64 VirtualLimitMs = 4 * 3600 * 1000; ///< a run that has not ended by then is stuck

/// A test of `Steps` error points at 100 % U, 5 % .. 100 % I, power factor 1, three readings.
qint64 addTest(QSqlDatabase db)
{
    qint64 id = 0;
    if (!DatabaseInit::insertRow(db, QStringLiteral("TTest"), {{QStringLiteral("PNameTable"), QStringLiteral("Нагрузка")}}, &id)
             .isEmpty())
        return 0;
    for (int n = 1; n <= Steps; ++n) {
        const QString e = DatabaseInit::insertRow(
            db, QStringLiteral("TTestPoint"),
            {{QStringLiteral("PSecIndex"), id},           {QStringLiteral("PNumPoint1"), n},
             {QStringLiteral("PNumPoint"), n},            {QStringLiteral("PPersentU"), 100},
             {QStringLiteral("PPersentI"), 5.0 * n},      {QStringLiteral("PKM"), 1.0},
             {QStringLiteral("PLC"), 0},                  {QStringLiteral("PTimeM"), 0},
             {QStringLiteral("PTimeS"), 10},              {QStringLiteral("PMeasureMax"), 1.0},
             {QStringLiteral("PMeasureMin"), -1.0},       {QStringLiteral("PCountMeasure"), 3},
             {QStringLiteral("PInverseTok"), false},      {QStringLiteral("PStopPoint"), 0}});
        if (!e.isEmpty())
            return 0;
    }
    return id;
}

/// The shortest time the test plan allows: per point the source's settle time, then the
/// readings asked for, each taking a measurement period or the slowest meter's pulse period
/// when that is longer.
double planSeconds(const fixtures::ControllerWindow &w)
{
    const bench::TableDataSet &points = *w.dm->ADOTestBuf;
    const double constant = bench::plan::TimingConstant(w.main->Stands, w.main->countStend());
    double total = 0;
    for (int row = 0; row < points.rowCount(); ++row) {
        const auto v = [&](const char *field) { return points.value(row, QString::fromLatin1(field)).toDouble(); };
        const int period = int(v("PTimeM")) * 60 + int(v("PTimeS"));
        const int pulse = bench::plan::PulsePeriod(constant, v("PI"), v("PU"), v("PKM"));
        total += double(sim::SimSource::SettleMs) / 1000 + v("PCountMeasure") * std::max(period, pulse);
    }
    return total;
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

/// Runs the verification the window is set up for to its end; the virtual seconds it took, or
/// a negative figure when it did not end.
double runToEnd(fixtures::ControllerWindow &w)
{
    const qint64 start = w.scheduler.nowMs();
    w.main->runWindow->AGo->trigger();
    while (!w.prompts.texts().contains(QStringLiteral("Тест завершен")) && w.scheduler.nowMs() - start < VirtualLimitMs)
        w.scheduler.advance(1000);
    if (!w.prompts.texts().contains(QStringLiteral("Тест завершен"))) {
        std::fprintf(stderr, "the verification did not reach its end: %s\n", qPrintable(w.prompts.texts().join(" | ")));
        return -1;
    }
    return double(w.scheduler.nowMs() - start) / 1000.0;
}

/// The demo bench (three stands of six meters) through the error points of the demo's
/// class-1 test: how close a small bench comes to its plan.
bool demoRun()
{
    fixtures::ControllerWindow w(QStringLiteral("benchmarkdemo"));
    w.openOnDemoBench(true);
    w.main->AAutoMistake->trigger();
    const double virtualS = runToEnd(w);
    if (virtualS < 0)
        return false;
    const double planS = planSeconds(w);
    std::printf("run_demo_virtual: %.0f s\n", virtualS);
    std::printf("run_demo_plan: %.0f s\n", planS);
    std::printf("run_demo_overhead: %.1f %%\n", (virtualS / planS - 1) * 100);
    return true;
}

/// The bench of 10 stands × 100 meters that give one error value a measurement period, as
/// real ones do, and its test of `Steps` points; false when there is no database.
bool setUpLargeBench(fixtures::ControllerWindow &w)
{
    if (!w.ready()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(w.dmFailure));
        return false;
    }
    QList<int> all;
    for (int n = 1; n <= Stands; ++n) {
        all << n;
        for (int p = 1; p <= Positions; ++p) {
            sim::MeterModel model;
            model.error = 0.1;
            w.simulator.stand(n).setMeter(p, model);
        }
    }
    w.simulator.setPresentStands(all);
    const qint64 test = addTest(w.dm->database());
    RegistryIni &reg = w.reg.registry();
    reg.writeInteger(bench::config::StendKey, bench::config::CountStend, Stands);
    reg.writeInteger(bench::config::StendKey, bench::config::CountCH, Positions);
    reg.writeInteger(bench::config::StendKey, bench::config::TipF, 1);
    reg.writeInteger(bench::config::StendKey, bench::config::Test, int(test));
    w.dm->ADOTest1->reopen();
    return true;
}

/// The large run once more with "Монитор линии" open all along: what watching the line costs.
bool monitoredRun()
{
    fixtures::ControllerWindow w(QStringLiteral("benchmarkmonitor"));
    if (!setUpLargeBench(w))
        return false;
    QElapsedTimer wall;
    wall.start();
    bench::TFMain &m = w.openOnSimulator();
    m.findChild<QAction *>(QStringLiteral("MLineMonitor"))->trigger();
    w.probeAndTickAll(20000);
    m.AAutoMistake->trigger();
    const double virtualS = runToEnd(w);
    std::printf("run_wall_monitor: %.2f s\n", double(wall.nsecsElapsed()) / 1e9);
    // The line's own timing: the same bench time as without the monitor.
    if (virtualS >= 0)
        std::printf("run_virtual_monitor: %.0f s\n", virtualS);
    return virtualS >= 0;
}

} // namespace

int runVerification()
{
    fixtures::ControllerWindow w(QStringLiteral("benchmark"));
    if (!setUpLargeBench(w))
        return 1;

    QElapsedTimer wall;
    wall.start();
    bench::TFMain &m = w.openOnSimulator();
    w.probeAndTickAll(20000);
    m.AAutoMistake->trigger();
    const double virtualS = runToEnd(w);
    const bool ended = virtualS >= 0;

    std::printf("run_wall: %.2f s\n", double(wall.nsecsElapsed()) / 1e9);
    const double planS = planSeconds(w);
    std::printf("run_virtual: %.0f s\n", virtualS);
    std::printf("run_plan: %.0f s\n", planS);
    std::printf("run_overhead: %.1f %%\n", (virtualS / planS - 1) * 100);
    std::printf("peak_rss: %.1f MB\n", peakRssMb());
    // What the run measured: meters with all their readings, summed over the steps.
    int complete = 0;
    for (const bench::PointResults &point : m.Results)
        for (int n = 1; n <= Stands; ++n)
            for (int p = 1; p <= Positions; ++p)
                complete += point[std::size_t(n)].Count[std::size_t(p)] >= 3 ? 1 : 0;
    std::printf("readings_complete: %d meters\n", complete);
    return ended && monitoredRun() && demoRun() ? 0 : 1;
}

} // namespace benchmarks
