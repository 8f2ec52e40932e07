// The source side of the main window: the status panels of both windows, "Выключить
// источник" and its report, the console button, and the continuous-operation resource.
#include "bench/link/TransEngine.h"
#include "bench/run/TFTest.h"
#include "bench/shell/MainDialogs.h"
#include "bench/shell/TFMain.h"
#include "common/RegistryIni.h"
#include "tests/fixtures/ControllerData.h"
#include "tests/fixtures/ControllerWindow.h"
#include "tests/fixtures/EngineBench.h"
#include "tests/fixtures/FakeSerialLine.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/ScriptedPrompts.h"
#include "tests/fixtures/VirtualScheduler.h"

#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace bench;

namespace {

// A controller window made under the name "sourcepanel" and opened at once, so each test starts
// with a main window and its run window already up.
struct Window : fixtures::ControllerWindow
{
    Window() : ControllerWindow(QStringLiteral("sourcepanel")) { open(); }
    /// Time passes with the console button down: the fake line answers nothing, and the
    /// link must not fill the prompts with its errors meanwhile.
    void pass(qint64 ms)
    {
        main->TBPult->setChecked(true);
        // Only the fixture's scheduler moves here. The resource tests count whole seconds through
        // it, so one call of pass(1000) is one step of the resource counter.
        scheduler.advance(ms);
    }
    // Wraps the field in a data reply with '1' and hands it straight to the reply parser, as if
    // the source had answered.
    void source(const QByteArray &field) { main->parseSourceReply(fixtures::dataReply('1', field)); }
    // Reads the six labels in the order U, I, P, F, power factor, range, which is the order of the
    // expected lists in panelTexts_data.
    QStringList panels(const SourcePanels &w) const
    {
        return {w.PVoltage->text(), w.PTok->text(), w.PPower->text(), w.PFreg->text(), w.PKm->text(),
                w.PLimitcurrent->text()};
    }
    QStringList mainPanels() const
    {
        // The braced list fills SourcePanels in its declaration order, so this order must follow
        // the struct's members. panels() then reads them back by name.
        return panels({main->PVoltage, main->PPower, main->PTok, main->PFreg, main->PKm, main->PLimitcurrent});
    }
};

// Exact comparison of the Window role with Qt::yellow: any other shade, or the normal face, counts
// as not yellow.
bool yellow(const QLabel *panel)
{
    return panel->palette().color(QPalette::Window) == QColor(Qt::yellow);
}

// Captions with no value after them. They are expected when the reply is not to be shown, as in
// the first two rows of panelTexts_data.
const QStringList AtRest{"U = ", "I = ", "P = ", "F = ", "Коэф. мощ. = ", "Предел по току: "};

} // namespace

class TstSourcePanel : public QObject
{
    Q_OBJECT
private slots:
    void panelTexts_data();
    void panelTexts();
    void rangeSixKeepsThePreviousText();
    void statusFlagsPaintPanelsYellow();
    void stopButtonQueuesTheSwitchOffAndTheConsoleSilencesIt();
    void resourceRunsOut_data();
    void resourceRunsOut();
    void exhaustedResourceClearsOnlyAboveHalf();
    void badStatusOneBoxAtATime();
    void statusBarSaysWhetherTheSourceIsOn();
};

void TstSourcePanel::panelTexts_data()
{
    // The raw reply body, as these rows use it: 1 voltage, 2 current, 4 power factor, 5 frequency,
    // 7 current range, ':' power, E status.
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QStringList>("texts"); // U, I, P, F, power factor, range

    // Only the voltage differs from a shown reply: 4.9 V leaves every panel at its caption. In the
    // next row 230 V with E(1) does the same.
    QTest::newRow("4.9 V: captions only") << QByteArray("1(4.9)2(5)4(1)5(50)7(2):(24.5)E(0)") << AtRest;
    QTest::newRow("not settled: captions only") << QByteArray("1(230)2(5)4(1)5(50)7(2):(1150)E(1)") << AtRest;
    // At 0.004 A the power factor panel stays a bare caption even though 4(1) was sent. Range 5
    // reads as (0.01 - 0.05) A.
    QTest::newRow("4 mA: no power factor, 5 decimals")
        << QByteArray("1(230)2(0.004)4(1)5(50)7(5):(0.92)E(0)")
        << QStringList{"U = 230.00 В", "I = 0.00400 А", "P = 0.92 Вт", "F = 50.00 Гц", "Коэф. мощ. = ",
                       "Предел по току: (0.01 - 0.05) А"};
    // The current's decimals fall as it grows: 0.004 A gets 5, 0.25 A gets 4, 9.999 A gets 3 and
    // 10 A gets 2. U, P and F always get 2.
    QTest::newRow("0.25 A: 4 decimals") << QByteArray("1(230)2(0.25)4(0.5)5(49.99)7(4):(28.75)E(0)")
                                        << QStringList{"U = 230.00 В", "I = 0.2500 А", "P = 28.75 Вт", "F = 49.99 Гц",
                                                       "Коэф. мощ. = 0.50", "Предел по току: (0.05 - 0.3) А"};
    QTest::newRow("9.999 A: 3 decimals") << QByteArray("1(230)2(9.999)4(1)5(50)7(2):(2299.77)E(0)")
                                         << QStringList{"U = 230.00 В", "I = 9.999 А", "P = 2299.77 Вт", "F = 50.00 Гц",
                                                        "Коэф. мощ. = 1.00", "Предел по току: (1.7 - 10) А"};
    // The range text comes from field 7 alone: 10 A with 7(3) still reads (0.3 - 1.7) A.
    QTest::newRow("10 A: 2 decimals, range 3") << QByteArray("1(230)2(10)4(1)5(50)7(3):(2300)E(0)")
                                               << QStringList{"U = 230.00 В", "I = 10.00 А", "P = 2300.00 Вт",
                                                              "F = 50.00 Гц", "Коэф. мощ. = 1.00",
                                                              "Предел по току: (0.3 - 1.7) А"};
}

void TstSourcePanel::panelTexts()
{
    QFETCH(QByteArray, field);
    QFETCH(QStringList, texts);
    Window w;
    QVERIFY(w.ready());
    w.main->SetAngle = 0; // programmed at 0°: no load letter after the power factor
    w.source("1(231)2(1)4(1)5(50)7(0):(231)E(0)"); // something else shown before
    w.source(field);
    QCOMPARE(w.mainPanels(), texts);
    QCOMPARE(w.panels(w.main->runWindow->sourcePanels()), texts); // the run window reads the same
}

void TstSourcePanel::rangeSixKeepsThePreviousText()
{
    Window w;
    w.source("1(230)2(1)4(1)5(50)7(3):(230)E(0)");
    // Range code 6 has no text of its own. The label keeps the (0.3 - 1.7) A written for code 3
    // just before.
    w.source("1(230)2(1)4(1)5(50)7(6):(230)E(0)");
    QCOMPARE(w.main->PLimitcurrent->text(), QString("Предел по току: (0.3 - 1.7) А"));
}

void TstSourcePanel::statusFlagsPaintPanelsYellow()
{
    Window w;
    TFMain &m = *w.main;
    w.source("1(230)2(1)4(1)5(50)7(3):(230)E(14)"); // 2 current, 4 voltage, 8 power factor
    QVERIFY(yellow(m.PTok) && yellow(m.PVoltage) && yellow(m.PKm));
    QVERIFY(yellow(m.runWindow->PTok));
    // No bit of 14 marks the power panel, so it keeps its normal face.
    QVERIFY(!yellow(m.PPower));
    w.source("1(230)2(1)4(1)5(50)7(3):(230)E(4)");
    QVERIFY(!yellow(m.PTok) && yellow(m.PVoltage) && !yellow(m.PKm));
    w.source("1(3)2(1)4(1)5(50)7(3):(230)E(4)"); // at rest: the normal face again
    QVERIFY(!yellow(m.PVoltage));
}

void TstSourcePanel::stopButtonQueuesTheSwitchOffAndTheConsoleSilencesIt()
{
    Window w;
    TFMain &m = *w.main;
    // With the console button down, Stop queues nothing for the link.
    m.TBPult->setChecked(true);
    m.AStopButton->trigger();
    QVERIFY(m.engine->Frame.TransQueue.isEmpty());

    m.TBPult->setChecked(false);
    m.SetU = 230;
    m.SetI = 5;
    m.SetAngle = 60;
    m.JOn = true;
    m.AStopButton->trigger();
    // Two transactions in this order: stop all, then switch the source off. Their last two numbers
    // are 255/201 and 1/200.
    QCOMPARE(m.engine->Frame.TransQueue,
             (QList<TTrans>{{trStopAll, {}, 255, 201}, {trSourceOff, {}, 1, 200}}));
    // The trigger resets every setpoint to -1, SetF included though this test never set it, and
    // clears JOn.
    QVERIFY(m.SetU == -1 && m.SetI == -1 && m.SetF == -1 && m.SetAngle == -1 && !m.JOn);

    // Acknowledged without an overload and without a finished test: nothing to tell.
    m.sourceOffAcknowledged();
    QVERIFY(w.prompts.shown().isEmpty());
    // The parameter-sending timer is running after the acknowledgement, even with no prompt shown.
    QVERIFY(m.TAddSendParamSource->isActive());
    m.TestDone = true;
    m.sourceOffAcknowledged();
    // Only a finished test makes the acknowledgement speak. It shows one "Информация" box and
    // clears TestDone, so a second Stop stays silent.
    QCOMPARE(w.prompts.texts(), QStringList{"Тест завершен"});
    QCOMPARE(w.prompts.shown().first().caption, QString("Информация"));
    QVERIFY(!m.TestDone);
}

void TstSourcePanel::resourceRunsOut_data()
{
    QTest::addColumn<double>("amps");
    // 0 is the contact holder and 1 the wires. They set a different rate of use for the same
    // current.
    QTest::addColumn<int>("wires");   // 0 "Контактодержатель", 1 "Проводники"
    QTest::addColumn<int>("seconds"); // until the limit

    // The limit count is 2160. At 25 A on the holder the counter gains 1 a second, so 2160 s; at
    // 50 A it gains 9, so 240 s.
    QTest::newRow("25 A on the contact holder: 36 min") << 25.0 << 0 << 36 * 60;
    QTest::newRow("50 A on the contact holder: 4 min") << 50.0 << 0 << 4 * 60;
    QTest::newRow("35 A on wires: 4320 / 3 s") << 35.0 << 1 << 4320 / 3;
}

void TstSourcePanel::resourceRunsOut()
{
    QFETCH(double, amps);
    QFETCH(int, wires);
    QFETCH(int, seconds);
    Window w;
    TFMain &m = *w.main;
    m.sfConfigStend->setConnectTip(wires);
    // The current is set directly, so no source reply is needed for the counter to run.
    m.Source.I = float(amps);
    // One second short of the limit. For 25 A the counter is 2159, and 1 of 2160 left rounds to
    // the "0 %" checked below.
    w.pass(qint64(seconds - 1) * 1000);
    QVERIFY(!m.ResourceExhausted);
    QVERIFY(w.prompts.shown().isEmpty());
    QVERIFY(!m.runWindow->PTimeLimit->isHidden());
    QCOMPARE(m.runWindow->LTimeLimit->text(), QString("0 %"));
    QCOMPARE(m.runWindow->PTimeLimit->palette().color(QPalette::Window), QColor(Qt::yellow));

    // The last second reaches the limit. It raises the flag, shows the warning box and queues a
    // stop-all at the head of the link queue.
    w.pass(1000);
    QVERIFY(m.ResourceExhausted);
    QCOMPARE(w.prompts.texts(),
             QStringList{"Превышен ресурс непрерывной работы при заданном значении тока! Включение установки при "
                         "токе больше 20А возможно при ресурсе >50%"});
    QCOMPARE(w.prompts.shown().first().caption, QString("TK710"));
    QCOMPARE(m.engine->Frame.TransQueue.first(), (TTrans{trStopAll, {}, 255, 201}));
    // The next second runs at 0 A.
    m.Source.I = 0; // switched off: the resource recovers, but stays exhausted a while
    w.pass(1000);
    // While exhausted, the time panel is red rather than the yellow shown while running down.
    QCOMPARE(m.runWindow->PTimeLimit->palette().color(QPalette::Window), QColor(Qt::red));
}

void TstSourcePanel::exhaustedResourceClearsOnlyAboveHalf()
{
    Window w;
    TFMain &m = *w.main;
    m.Source.I = 50;
    // 240 s at 50 A brings the counter to the 2160 limit, as in the 4-minute row of
    // resourceRunsOut_data.
    w.pass(240 * 1000);
    QVERIFY(m.ResourceExhausted);
    // At 10 A the counter falls by 4 a second: from 2160 to 1080 (50 %) takes 270 s.
    m.Source.I = 10;
    w.pass(270 * 1000);
    QCOMPARE(m.ResourceCounter, 1080);
    QCOMPARE(m.runWindow->LTimeLimit->text(), QString("50 %"));
    // Exactly half left (1080 of 2160) is not enough: the flag clears only above 50 %.
    QVERIFY(m.ResourceExhausted);
    w.pass(3 * 1000); // 1068: 50.56 % shows as 51
    QCOMPARE(m.runWindow->LTimeLimit->text(), QString("51 %"));
    QVERIFY(!m.ResourceExhausted);
    // And it runs down to nothing: the panel goes.
    w.pass(300 * 1000);
    QCOMPARE(m.ResourceCounter, 0);
    // With nothing used, the time panel is hidden.
    QVERIFY(m.runWindow->PTimeLimit->isHidden());
}

void TstSourcePanel::badStatusOneBoxAtATime()
{
    // The next readings come every 3 s while the operator has not closed the box yet.
    Window w;
    // whileShown runs while a box is open. The counter lets only the first box feed three more bad
    // replies, so the nested boxes do not feed replies of their own.
    int nested = 0;
    w.prompts.whileShown = [&](const ScriptedPrompts::Shown &) {
        if (nested++ == 0)
            for (int i = 0; i < 3; ++i)
                w.source("1(230)2(5)E(x7)");
    };
    w.source("1(230)2(5)E(x7)");
    // Four bad replies came in, but one box was open the whole time, so only one text is recorded.
    QCOMPARE(w.prompts.texts(), QStringList{"Состояние источника не является целым числом: ответ пропущен."});
    w.source("1(230)2(5)E(x7)"); // after it was closed, the next one is told again
    QCOMPARE(w.prompts.texts().size(), 2);
}

void TstSourcePanel::statusBarSaysWhetherTheSourceIsOn()
{
    Window w;
    // 230 V and 5 A in the reply give "включен". The next reply's zero voltage and current give
    // "выключен".
    w.source("1(230)2(5)4(1)5(50)7(2):(1150)E(0)");
    QCOMPARE(w.main->runWindow->PSource->text(), QString("Источник включен"));
    w.source("1(0)2(0)4(1)5(50)7(2):(0)E(0)");
    QCOMPARE(w.main->runWindow->PSource->text(), QString("Источник выключен"));
}

QTEST_MAIN(TstSourcePanel)
#include "tst_sourcepanel.moc"
