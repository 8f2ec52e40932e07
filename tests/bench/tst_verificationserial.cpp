// A verification through the real serial stack, in real time: the controller's windows on
// QSerialPort, the demo bench in the tk710-bench-sim program on its pseudo-terminal. A short
// test (two error points at the nominal load, one reading each) runs to "Тест завершен"; and the bench program
// killed in the middle of a run leaves the window usable with its values.
#include "bench/data/TDM.h"
#include "bench/link/QtSerialLine.h"
#include "bench/run/KorColorStringGrid.h"
#include "bench/run/TFTest.h"
#include "bench/shell/TFMain.h"
#include "common/RegistryIni.h"
#include "common/Scheduler.h"
#include "tests/fixtures/ControllerData.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/ScriptedPrompts.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QSqlQuery>
#include <QLabel>
#include <QTest>

using namespace bench;

namespace {

/// tk710-bench-sim with the demo bench, and the controller talking to it.
struct SerialBench
{
    QProcess sim;
    QString path;
    fixtures::ControllerData data{QStringLiteral("verificationserial")};
    fixtures::TempRegistry reg;
    std::unique_ptr<Scheduler> scheduler = makeQtScheduler();
    ScriptedPrompts prompts;
    std::unique_ptr<TFMain> main;

    ~SerialBench()
    {
        main.reset();
        sim.kill();
        sim.waitForFinished(5000);
    }

    /// Starts the bench program, shortens the demo test, opens the main window, probes the
    /// stands and ticks every position; false when a step fails (the test says which).
    bool prepare()
    {
        sim.start(QStringLiteral(TK710_BIN_DIR "/tk710-bench-sim"));
        if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000))
            return false;
        path = QString::fromLocal8Bit(sim.readLine()).trimmed();
        QSqlQuery q(data.dm->database());
        if (!q.exec("UPDATE TTest SET PSensitivityCB = 0, PSamochodCB = 0, PCountDeviceCB = 0, PCountDeviceCB1 = 0") ||
            !q.exec("DELETE FROM TTestPoint WHERE PNumPoint1 > 2") ||
            !q.exec("UPDATE TTestPoint SET PCountMeasure = 1, PTimeM = 0, PTimeS = 5, PPersentI = 100, PPersentU = 100") ||
            !data.dm->ADOTest1->reopen().isEmpty())
            return false;
        reg.registry().writeString("SoftWare\\TK710 v2.0\\confStend", "ComPort", path);
        reg.registry().writeString("SoftWare\\TK710 v2.0\\confStend", "tipf", "1");
        main = std::make_unique<TFMain>(MainDeps{*scheduler, prompts, reg.registry(), *data.dm,
                                                 [](const QString &) { return std::make_unique<QtSerialLine>(); },
                                                 {path}});
        if (!QTest::qWaitFor([this] { return main->M_File->isEnabled(); }, 6000))
            return false;
        main->AReply->trigger();
        if (!QTest::qWaitFor([this] { return main->isEnabled() && main->AAutoMistake->isEnabled(); }, 15000))
            return false;
        TDM &dm = *data.dm;
        for (int row = 0; row < dm.ADOTableStend->rowCount(); ++row) {
            dm.ADOTableStend->setCurrentRow(row);
            main->DBStend->setCurrentIndex(dm.ADOTableStend->index(row, 0));
            main->ASelectAll->trigger();
        }
        main->AAutoMistake->trigger();
        return main->Mode == 2 && main->runWindow->isVisible();
    }
};

} // namespace

class TstVerificationSerial : public QObject
{
    Q_OBJECT
private slots:
    void verificationThroughThePseudoTerminal();
    void benchProgramKilledMidRun();
};

void TstVerificationSerial::verificationThroughThePseudoTerminal()
{
    SerialBench b;
    QVERIFY(b.data.opened);
    QVERIFY(b.prepare());
    TFTest &run = *b.main->runWindow;
    QCOMPARE(b.data.dm->ADOTestBuf->rowCount(), 2);
    run.AGo->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(b.prompts.texts().contains("Тест завершен"), 120000);
    QCOMPARE(b.prompts.texts(), QStringList{"Тест завершен"});
    for (int point : {1, 2}) {
        for (int stand : {1, 2, 3}) {
            const StandResults &r = b.main->Results.at(std::size_t(point))[std::size_t(stand)];
            QVERIFY2(r.Count[1] >= 1 && r.Mean[1] > NoValue, qPrintable(QStringLiteral("%1/%2").arg(point).arg(stand)));
        }
    }
    QVERIFY(run.ADateinBase->isEnabled());
    run.close();
    QCOMPARE(b.main->Mode, 0);
}

void TstVerificationSerial::benchProgramKilledMidRun()
{
    SerialBench b;
    QVERIFY(b.prepare());
    TFTest &run = *b.main->runWindow;
    run.AGo->trigger();
    // The first point has its readings: stand 1, meter 1 is shown.
    QTRY_VERIFY_WITH_TIMEOUT(!run.GridTest->CellProps(1, 1).CellText().isEmpty(), 60000);
    const QString shown = run.GridTest->CellProps(1, 1).CellText();

    b.sim.kill();
    QVERIFY(b.sim.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(!b.prompts.texts().filter("больше не доступен").isEmpty(), 10000);
    QVERIFY(!b.main->Com1->IsOpen());
    // The run has stopped at once, its results kept and ready to be saved; the message names
    // the port and nothing blames a stand; nothing read from the bench is shown any more.
    QVERIFY(run.AGo->isEnabled() && !run.AStop->isEnabled());
    QVERIFY(run.ADateinBase->isEnabled());
    QCOMPARE(run.GridTest->CellProps(1, 1).CellText(), shown);
    QCOMPARE(run.PVoltage->text(), QString("U = "));
    QCOMPARE(run.PSource->text(), QString()); // on or off, nobody can tell now
    QTest::qWait(1000);
    QVERIFY(b.prompts.texts().filter("Стенд").isEmpty());
    QCOMPARE(b.prompts.texts().size(), 1);
    run.close();
    QCOMPARE(b.main->Mode, 0);
    QTest::qWait(1000);
    QVERIFY(b.main->isEnabled());
}

QTEST_MAIN(TstVerificationSerial)
#include "tst_verificationserial.moc"
