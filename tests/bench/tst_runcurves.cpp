// The error curves of a verification in the run window, against the demo bench in virtual
// time: hidden they gather nothing; shown they grow point by point as the readings come, and
// stand 1's meter at position 4, off at low current, leaves its band there and only there.
#include "bench/run/RunCurves.h"
#include "bench/run/TFTest.h"
#include "bench/shell/TFMain.h"
#include "charts/ErrorChart.h"
#include "tests/fixtures/ControllerWindow.h"

#include <QAction>
#include <QLineSeries>
#include <QTest>
#include <QToolButton>

using namespace bench;

class TstRunCurves : public QObject
{
    Q_OBJECT
private slots:
    void curvesFollowTheRun();
};

namespace {

/// The points of `curves` with a reading of meter `meter`.
int readPoints(const charts::ErrorCurves &curves, int meter)
{
    int n = 0;
    for (int p = 0; p < curves.points().size(); ++p)
        n += curves.error(meter, p).has_value();
    return n;
}

} // namespace

void TstRunCurves::curvesFollowTheRun()
{
    fixtures::ControllerWindow w(QStringLiteral("runcurves"));
    TFMain &m = w.openOnDemoBench(true);
    m.AAutoMistake->trigger();
    TFTest &run = *m.runWindow;
    QCOMPARE(run.BCurves->accessibleName(), QString("Кривые погрешности"));
    charts::ErrorCurves &curves = run.Curves->curves();

    // Hidden during the first points: nothing is gathered.
    run.AGo->trigger();
    while (run.PointHasData.at(2) == 0 && w.scheduler.nowMs() < 600'000)
        w.scheduler.advance(1000);
    QVERIFY(curves.points().isEmpty());

    // Shown: stand 1's six meters at the run's eight error points, the readings so far there.
    run.BCurves->click();
    QVERIFY(run.Curves->isVisible());
    QCOMPARE(run.Curves->shownStand(), 1);
    QCOMPARE(curves.points().size(), 8);
    QCOMPARE(curves.points()[0].label, QString("5 / 1"));
    QCOMPARE(curves.points()[4].label, QString("10 / 0.5 L"));
    QCOMPARE(curves.meters().size(), 6);
    const int early = readPoints(curves, 0);
    QVERIFY2(early >= 1 && early <= 2, qPrintable(QString::number(early)));

    // One point further, one reading more.
    while (run.PointHasData.at(std::size_t(early + 1)) == 0 && w.scheduler.nowMs() < 900'000)
        w.scheduler.advance(1000);
    while (readPoints(curves, 0) == early && w.scheduler.nowMs() < 900'000)
        w.scheduler.advance(1000);
    QCOMPARE(readPoints(curves, 0), early + 1);
    QCOMPARE(run.Curves->chart().curveSeries().at(0)->count(), early + 1);

    for (int i = 0; i < 60 * 30 && !w.prompts.texts().contains("Тест завершен"); ++i)
        w.scheduler.advance(1000);
    QCOMPARE(w.prompts.texts(), QStringList{"Тест завершен"});
    for (int meter = 0; meter < 6; ++meter)
        QCOMPARE(readPoints(curves, meter), 8);
    // Position 4 leaves its band at 5 % of the nominal current (0.25 A, 1.8 % off), and
    // nowhere from 0.5 A up; the others stay within.
    QVERIFY(curves.outside(3, 0));
    for (int p = 1; p < 8; ++p)
        QVERIFY2(!curves.outside(3, p), qPrintable(curves.points()[p].label));
    for (int meter : {0, 1, 2, 4, 5})
        QVERIFY2(!curves.anyOutside(meter), qPrintable(QString::number(meter)));

    // A meter chosen in the grid: its stand shown, its curve bold.
    run.GridTestMouseDown(2, 2);
    QCOMPARE(run.Curves->shownStand(), 2);
    QCOMPARE(run.Curves->chart().highlighted(), 1);

    run.BCurves->click();
    QVERIFY(!run.Curves->isVisible());
}

QTEST_MAIN(TstRunCurves)
#include "tst_runcurves.moc"
