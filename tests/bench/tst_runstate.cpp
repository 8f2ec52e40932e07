// The run's life as one state: phases follow the run and stay put once it is over, and a
// continuation made by a run does nothing after that run stopped, finished or started again.
#include "bench/run/RunState.h"

#include <QTest>

using bench::RunState;
using Phase = RunState::Phase;

class TstRunState : public QObject
{
    Q_OBJECT
private slots:
    void continuationsOfAnEndedRunDoNothing();
    void phasesStayOnceTheRunIsOver();
};

void TstRunState::continuationsOfAnEndedRunDoNothing()
{
    RunState run;
    int ran = 0;
    const auto count = [&] { ++ran; };
    run.start();
    const std::function<void()> sameRun = run.guard(count);
    sameRun();
    QCOMPARE(ran, 1);

    for (const auto &end : {std::function<void(RunState &)>([](RunState &r) { r.stop(); }),
                            std::function<void(RunState &)>([](RunState &r) { r.finish(); }),
                            std::function<void(RunState &)>([](RunState &r) { r.stop(), r.start(); })}) {
        const std::function<void()> pending = run.guard(count);
        end(run);
        pending();
        QCOMPARE(ran, 1);
        run.start();
    }
}

void TstRunState::phasesStayOnceTheRunIsOver()
{
    RunState run;
    run.enter(Phase::Measuring); // no run: nothing moves
    QCOMPARE(run.phase(), Phase::Ready);
    run.start();
    QCOMPARE(run.phase(), Phase::Settling);
    run.enter(Phase::Measuring);
    QVERIFY(run.running());
    run.finish();
    run.enter(Phase::Measuring); // a late event of the finished run
    QCOMPARE(run.phase(), Phase::Finished);
    run.stop(); // the Stop that ends every run leaves it finished
    QCOMPARE(run.phase(), Phase::Finished);
    run.start();
    run.stop();
    QCOMPARE(run.phase(), Phase::Ready);
    QVERIFY(!run.running());
}

QTEST_GUILESS_MAIN(TstRunState)
#include "tst_runstate.moc"
