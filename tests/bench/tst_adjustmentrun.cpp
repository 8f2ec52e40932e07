// An adjustment as the service engineer runs it, against the demo bench in virtual time
// through the real windows: a point keeps being measured after its countdown until the
// engineer moves on; "Следующая точка" starts the next one; "Выбор точки" and a click in
// the list, then "Начать/Продолжить тест", run the chosen point without losing what the
// earlier points measured; "Закончить тест" switches the source off.
#include "bench/data/TDM.h"
#include "bench/run/KorColorStringGrid.h"
#include "bench/run/TFTest.h"
#include "bench/shell/TFMain.h"
#include "sim/Scenario.h"
#include "tests/fixtures/ControllerWindow.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QGroupBox>
#include <QToolButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace bench;

class TstAdjustmentRun : public QObject
{
    Q_OBJECT
private slots:
    void pointsMoveOnlyWhenTheEngineerMoves();
};

void TstAdjustmentRun::pointsMoveOnlyWhenTheEngineerMoves()
{
    fixtures::ControllerWindow w(QStringLiteral("adjustmentrun"));
    TFMain &m = w.openOnDemoBench(true); // the demo test without its special tests
    m.AAutoRegul->trigger();
    QCOMPARE(m.Mode, 1);
    TFTest &run = *m.runWindow;
    TableDataSet &points = *w.dm->ADOTestBuf;
    const auto count = [&](int point, int stand) { return m.Results.at(std::size_t(point))[std::size_t(stand)].Count[1]; };

    run.AGo->trigger();
    QVERIFY(!run.AGo->isEnabled() && run.AStop->isEnabled() && !run.GBParam->isEnabled());
    w.scheduler.advance(600 * 1000); // far past the point's countdown
    QCOMPARE(points.currentRow(), 0);
    QVERIFY(count(1, 1) > points.currentValue("PCountMeasure").toDouble()); // still measured
    QVERIFY(w.simulator.source().outputOn());

    run.ANext->trigger();
    QCOMPARE(points.currentRow(), 1);
    const double point1 = count(1, 1);
    const QString point1Shown = run.GridView->CellProps(1, 1).CellText();
    w.scheduler.advance(120 * 1000);
    QVERIFY(count(2, 1) >= 1);
    QCOMPARE(count(1, 1), point1);

    // "Выбор точки": the countdown stops and the engineer clicks point 5 in the list.
    run.ASelect->trigger();
    QVERIFY(run.AGo->isEnabled() && run.GBParam->isEnabled());
    QVERIFY(!run.APrior->isEnabled() && !run.ANext->isEnabled());
    QVERIFY(!run.TTime->isActive());
    run.DBGrid->setCurrentIndex(run.DBGrid->model()->index(4, 1));
    QCOMPARE(points.currentRow(), 4);
    run.AGo->trigger();
    QVERIFY(!run.AGo->isEnabled() && run.AStop->isEnabled());
    w.scheduler.advance(120 * 1000);
    QCOMPARE(points.currentRow(), 4);
    QVERIFY(count(5, 1) >= 1);
    QCOMPARE(count(1, 1), point1); // nothing of the earlier points was reset
    QCOMPARE(run.GridView->CellProps(1, 1).CellText(), point1Shown);

    run.AStop->trigger();
    w.scheduler.advance(3000);
    QVERIFY(!w.simulator.source().outputOn());
    QVERIFY(run.ADateinBase->isEnabled() && run.BReport->isEnabled());
    QVERIFY(w.prompts.texts().isEmpty());
}

QTEST_MAIN(TstAdjustmentRun)
#include "tst_adjustmentrun.moc"
