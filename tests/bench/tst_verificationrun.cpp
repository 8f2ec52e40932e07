// A verification as the operator runs it, against the demo bench in virtual time through the
// real windows: probe, every position ticked, "Автоматический режим", "Начать/Продолжить
// тест"; the error points run one after the other by themselves, each meter's readings land
// in the buffer and the grids, and the run ends with the source switched off and "Тест
// завершен".
#include "bench/data/TDM.h"
#include "bench/link/TransEngine.h"
#include "bench/run/KorColorStringGrid.h"
#include "bench/run/TFTest.h"
#include "bench/shell/TFMain.h"
#include "sim/Scenario.h"
#include "tests/fixtures/ControllerWindow.h"

#include <QAction>
#include <QSqlQuery>
#include <QTableWidgetItem>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

using namespace bench;

class TstVerificationRun : public QObject
{
    Q_OBJECT
private slots:
    void errorPointsRunToTheEnd();
    void wholeTestWithWarmUpAndSpecialPoints();
};

void TstVerificationRun::errorPointsRunToTheEnd()
{
    fixtures::ControllerWindow w(QStringLiteral("verificationrun"));
    TFMain &m = w.openOnDemoBench(true); // the demo test without its special tests
    QVERIFY(m.AAutoMistake->isEnabled());
    m.AAutoMistake->trigger();
    TFTest &run = *m.runWindow;
    QVERIFY2(w.prompts.texts().isEmpty(), qPrintable(w.prompts.texts().join("|")));
    QCOMPARE(m.Mode, 2);
    QVERIFY(run.isVisible());
    const int points = w.dm->ADOTestBuf->rowCount();
    QCOMPARE(points, 8);

    run.AGo->trigger();
    QVERIFY(run.AStop->isEnabled());
    QVERIFY(!run.AGo->isEnabled());
    for (int i = 0; i < 60 * 30 && !w.prompts.texts().contains("Тест завершен"); ++i)
        w.scheduler.advance(1000);

    qInfo("verification ended after %lld s of bench time", w.scheduler.nowMs() / 1000);
    QCOMPARE(w.prompts.texts(), QStringList{"Тест завершен"});
    QVERIFY(!w.simulator.source().outputOn());
    QVERIFY(run.AGo->isEnabled() && !run.AStop->isEnabled());
    QVERIFY(run.ADateinBase->isEnabled());
    // Every point has its three readings for each modelled meter of the demo bench.
    for (int point = 1; point <= points; ++point) {
        QVERIFY2(run.PointHasData.at(std::size_t(point)) == 1, qPrintable(QString::number(point)));
        for (int stand : {1, 2, 3}) {
            const StandResults &r = m.Results.at(std::size_t(point))[std::size_t(stand)];
            QCOMPARE(r.Count[1], 3.0);
            QVERIFY(r.Mean[1] > NoValue);
        }
    }
    QVERIFY(!run.GridView->CellProps(1, 1).CellText().isEmpty());
    // The run's total time stays shown after its end.
    QCOMPARE(run.LTime->text(), QStringLiteral("%1:%2").arg(run.TotalSeconds / 60).arg(run.TotalSeconds % 60, 2, 10, QChar('0')));
    QVERIFY(run.TotalSeconds > 0);
    // Every button of glyphs alone is found by its caption.
    for (const QToolButton *b : run.findChildren<QToolButton *>())
        QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
    QCOMPARE(run.BExit->accessibleName(), QString("Выход"));
}

void TstVerificationRun::wholeTestWithWarmUpAndSpecialPoints()
{
    fixtures::ControllerWindow w(QStringLiteral("verificationwhole"));
    w.simulator.applyScenario(sim::Scenario::demo());
    {
        // Both registers, each ending by its energy dose.
        QSqlQuery q(w.dm->database());
        QVERIFY(q.exec("UPDATE TTest SET PCountDeviceCB1 = 1"));
        QVERIFY(q.exec("UPDATE THand SET PProgon = 1, PTimeMProgon = 0, PTimeSProgon = 20, PPerUProgon = 100, "
                       "PPerIProgon = 100"));
    }
    QCOMPARE(w.dm->ADOTest1->reopen(), QString());
    QCOMPARE(w.dm->ADOHand->refresh(), QString());
    w.reg.registry().writeString("SoftWare\\TK710 v2.0\\confStend", "tipf", "1");
    TFMain &m = w.openOnSimulator();
    w.probeAndTickAll();
    m.AAutoMistake->trigger();
    TFTest &run = *m.runWindow;
    QCOMPARE(w.dm->ADOTestBuf->rowCount(), 1 + 8 + 4); // warm-up, error points, special points
    run.AGo->trigger();

    // The operator types the register readings and, after each register point, gives the
    // verdicts and goes on.
    const QString readings = QStringLiteral("Введите значения счетных устройств и нажмите кнопку \"Далее\".");
    const QString verdicts =
        QStringLiteral("Заполните результаты прохождения теста по каждому счетчику и нажмите кнопку \"GO\".");
    const QString ask = QStringLiteral("Не всем счетчикам вынесено решение по счетному устройству. Продолжить?");
    int answered = 0;
    for (int i = 0; i < 3 * 3600 && !w.prompts.texts().contains("Тест завершен"); ++i) {
        w.scheduler.advance(1000);
        const QStringList texts = w.prompts.texts();
        for (; answered < texts.size(); ++answered) {
            if (texts.at(answered) == readings) {
                QCOMPARE(run.Run.phase(), RunState::Phase::AwaitingReadings);
                run.BOK->click();
                QCOMPARE(run.Run.phase(), RunState::Phase::Settling);
            } else if (texts.at(answered) == verdicts) {
                QCOMPARE(run.Run.phase(), RunState::Phase::AwaitingVerdicts);
                // Continuing moves to the next point (the last one ends the run) and keeps
                // everything measured so far.
                const int row = w.dm->ADOTestBuf->currentRow();
                const QString shown = run.GridView->CellProps(1, 1).CellText();
                const double mean = m.Results.at(1)[1].Mean[1];
                // Without a verdict for every meter GO asks first; "No" stays for them.
                w.prompts.answerQuestions({false});
                run.AGo->trigger();
                QCOMPARE(w.prompts.lastText(), ask);
                QCOMPARE(w.dm->ADOTestBuf->currentRow(), row);
                // The register that never advanced is marked "Не годен" already; the others
                // are found good.
                const int point = run.currentPoint().number;
                for (int r = 1; r <= 3; ++r)
                    for (int c = 1; c <= 6; ++c) {
                        run.GridTestMouseDown(c, r);
                        if (m.Results.at(std::size_t(point))[std::size_t(r)].Sum[std::size_t(c)] == RegisterNotJudged)
                            run.NFit->trigger();
                    }
                QCOMPARE(m.Results.at(std::size_t(point))[3].Sum[3], RegisterNotFit); // the dead meter
                run.AGo->trigger();
                QCOMPARE(w.dm->ADOTestBuf->currentRow(), std::min(row + 1, w.dm->ADOTestBuf->rowCount() - 1));
                QCOMPARE(run.GridView->CellProps(1, 1).CellText(), shown);
                QCOMPARE(m.Results.at(1)[1].Mean[1], mean);
                QCOMPARE(run.PointHasData.at(1), quint8(1));
            }
        }
    }
    QCOMPARE(w.prompts.texts(), (QStringList{readings, verdicts, ask, readings, verdicts, ask, "Тест завершен"}));
    qInfo("whole test ended after %lld s of bench time", w.scheduler.nowMs() / 1000);
    QCOMPARE(run.Run.phase(), RunState::Phase::Finished);
    QVERIFY(!w.simulator.source().outputOn());
    QVERIFY(!m.JOn || !w.simulator.source().outputOn());

    // Each demo meter gets the verdict its model deserves, in GridView (column (stand - 1) * 6
    // + position, row the point's number): white is good, light red is not.
    const TableDataSet &buf = *w.dm->ADOTestBuf;
    const auto pointOf = [&](int kind, double maxAmps = 1e9) {
        for (int r = 0; r < buf.rowCount(); ++r)
            if (buf.value(r, "PMode").toInt() == kind && buf.value(r, "PI").toDouble() <= maxAmps)
                return buf.value(r, "PNumPoint1").toInt();
        return -1;
    };
    const int lowCurrent = pointOf(0, 0.25), sensitivity = pointOf(1), creep = pointOf(2);
    QVERIFY(lowCurrent > 0 && sensitivity > 0 && creep > 0);
    const auto good = [&](int stand, int position, int point) {
        const TKorCellProperties &cell = run.GridView->CellProps((stand - 1) * 6 + position, point);
        if (cell.CellText().isEmpty())
            return std::optional<bool>{};
        return std::optional<bool>{cell.Color() == CellWhite};
    };
    QCOMPARE(good(1, 4, lowCurrent), std::optional<bool>(false)); // over the limit at low current
    QCOMPARE(good(1, 4, sensitivity), std::optional<bool>(true));
    QCOMPARE(good(2, 2, creep), std::optional<bool>(false));      // creeps
    QCOMPARE(good(2, 2, lowCurrent), std::optional<bool>(true));
    QCOMPARE(good(2, 5, sensitivity), std::optional<bool>(false)); // does not start
    QCOMPARE(good(2, 5, creep), std::optional<bool>(true));
    QCOMPARE(good(3, 3, lowCurrent), std::optional<bool>(false));  // dead: no reading at all
    QCOMPARE(run.GridView->CellProps(2 * 6 + 3, lowCurrent).CellText(), QString("нет"));
    QCOMPARE(good(3, 3, sensitivity), std::optional<bool>(false));
    for (int stand : {1, 2, 3})
        for (int position = 1; position <= 6; ++position) {
            if ((stand == 1 && position == 4) || (stand == 2 && (position == 2 || position == 5)) ||
                (stand == 3 && position == 3))
                continue;
            for (int point = 1; point < buf.rowCount(); ++point)
                QVERIFY2(good(stand, position, point) == std::optional<bool>(true),
                         qPrintable(QStringLiteral("stand %1 meter %2 point %3").arg(stand).arg(position).arg(point)));
        }
    // The last row: each meter's verdict.
    const int conclusion = run.GridView->RowCount() - 1;
    QCOMPARE(run.GridView->CellProps(0, conclusion).CellText(), QString("Итог"));
    for (int stand : {1, 2, 3})
        for (int position = 1; position <= 6; ++position) {
            const bool bad = (stand == 1 && position == 4) || (stand == 2 && (position == 2 || position == 5)) ||
                             (stand == 3 && position == 3);
            const TKorCellProperties &cell = run.GridView->CellProps((stand - 1) * 6 + position, conclusion);
            QCOMPARE(cell.CellText(), bad ? QString("Не годен") : QString("Годен"));
            QCOMPARE(cell.Color(), bad ? CellLightRed : CellLightGreen);
        }
}

QTEST_MAIN(TstVerificationRun)
#include "tst_verificationrun.moc"
