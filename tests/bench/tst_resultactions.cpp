// The operator's work on the results in the run window, on stands 1 and 3 (stand 3 in grid
// row 2): choosing a meter enables the four commands only for a fitted meter while a run is
// on; clearing a meter or a stand queues its frame and empties the cells; the manual
// register verdicts; typing the register readings; saving the run with its serial numbers.
#include "bench/data/TDM.h"
#include "bench/link/Frames.h"
#include "bench/link/TransEngine.h"
#include "bench/run/KorColorStringGrid.h"
#include "bench/run/TFNumber.h"
#include "bench/run/TFTest.h"
#include "bench/shell/TFMain.h"
#include "tests/fixtures/ControllerWindow.h"
#include "tests/fixtures/RefusedWrites.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>

#include <tuple>

using namespace bench;

namespace {

struct Bench : fixtures::ControllerWindow
{
    Bench() : ControllerWindow(QStringLiteral("resultactions"))
    {
        TFMain &m = open();
        dm->ApplyTypeFilter(dm->ADOTipF->find(QStringLiteral("PTip"), QStringLiteral("СЭО-101")));
        for (int n : {1, 3}) {
            m.Stands[std::size_t(n)].Present = true;
            m.Stands[std::size_t(n)].ReductRate = 3200;
            m.Stands[std::size_t(n)].IdentReductRate = 1;
            for (int p = 1; p <= 6; ++p)
                m.Stands[std::size_t(n)].Channel[std::size_t(p)] = true;
        }
        m.Stands[1].Channel[6] = false; // no meter at stand 1, position 6
        m.Mode = 2;
        run().MapStands();
        run().SetupVerification();
        run().LayoutTestGrid();
        main->numberWindow->Layout(m.Stands, run().RowStand, 6);
        run().LayoutViewGrid();
    }
    /// The serial numbers window as the operator fills it ("S<stand>-<position>") and confirms.
    void numbersConfirmed()
    {
        prompts.onDialog([](QDialog &d) {
            auto &number = dynamic_cast<TFNumber &>(d);
            for (int r = 1; r <= 2; ++r)
                for (int c = 1; c <= 6; ++c)
                    if (number.isMeterCell(c, r))
                        number.GridNumber->CellProps(c, r).setCellText(QStringLiteral("S%1-%2").arg(r == 1 ? 1 : 3).arg(c));
            number.Button1->click();
            return number.result() == QDialog::Accepted;
        });
    }
    int rows(const char *table)
    {
        QSqlQuery q(dm->database());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        return q.next() ? q.value(0).toInt() : -1;
    }
    TFTest &run() { return *main->runWindow; }
    QList<TTrans> queue() const { return main->engine->Frame.TransQueue; }
    bool commandsEnabled()
    {
        TFTest &t = run();
        const bool on = t.ASbrosCH->isEnabled();
        for (QAction *a : {t.ASbrosStend, t.NFit, t.NNotFit})
            if (a->isEnabled() != on)
                qFatal("the four commands disagree");
        return on;
    }
};

} // namespace

class TstResultActions : public QObject
{
    Q_OBJECT
private slots:
    void choosingAMeter_data();
    void choosingAMeter();
    void clearingReadings();
    void registerVerdicts();
    void typingReadings();
    void savingTheRun();
    void unsavedResultsAreKeptUntilLetGo_data();
    void unsavedResultsAreKeptUntilLetGo();
};

void TstResultActions::choosingAMeter_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("stand 1, meter 2") << true << 2 << 1 << true;
    QTest::newRow("stand 3, meter 6") << true << 6 << 2 << true;
    QTest::newRow("stand 1, no meter at 6") << true << 6 << 1 << false;
    QTest::newRow("row header") << true << 0 << 1 << false;
    QTest::newRow("column header") << true << 2 << 0 << false;
    QTest::newRow("no run") << false << 2 << 1 << false;
}

void TstResultActions::choosingAMeter()
{
    QFETCH(bool, running);
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(bool, enabled);
    Bench b;
    b.run().AStop->setEnabled(running);
    b.run().GridTestMouseDown(col, row);
    QCOMPARE(b.commandsEnabled(), enabled);
}

void TstResultActions::clearingReadings()
{
    Bench b;
    TFTest &t = b.run();
    t.AStop->setEnabled(true);
    for (int p = 1; p <= 6; ++p)
        t.setTestCell(p, 2, "0.12", CellLightRed);
    t.GridTestMouseDown(4, 2);
    t.ASbrosCH->trigger();
    QCOMPARE(b.queue().last(), (TTrans{trStandCommand, frames::clearPosition(4, 4).mid(1), 4, 190}));
    QCOMPARE(t.GridTest->Cells(4, 2), QString());
    QCOMPARE(t.GridTest->CellProps(4, 2).Color(), CellWhite);
    QCOMPARE(t.GridTest->Cells(3, 2), QString("0.12"));

    t.ASbrosStend->trigger(); // the reset goes to stand 3, address 4
    QCOMPARE(b.queue().last(), (TTrans{trStandReset, {}, 4, 190}));
    for (int p = 1; p <= 6; ++p) {
        QCOMPARE(t.GridTest->Cells(p, 2), QString());
        QCOMPARE(t.GridTest->CellProps(p, 2).Color(), CellWhite);
    }
}

void TstResultActions::registerVerdicts()
{
    Bench b;
    TFTest &t = b.run();
    TableDataSet &points = *b.dm->ADOTestBuf;
    const int row = points.find("PMode", 3);
    QVERIFY(row >= 0);
    points.setCurrentRow(row);
    const int point = points.currentValue("PNumPoint1").toInt();
    t.AStop->setEnabled(true);
    t.GridTestMouseDown(2, 2); // stand 3, meter 2
    t.NNotFit->trigger();
    QCOMPARE(b.main->Results.at(std::size_t(point))[3].Sum[2], 1.0);
    QCOMPARE(t.GridTest->CellProps(2, 2).Color(), CellLightRed);
    QCOMPARE(t.GridView->CellProps(6 + 2, point).Color(), CellLightRed);
    t.NFit->trigger(); // changed back: the last word counts
    QCOMPARE(b.main->Results.at(std::size_t(point))[3].Sum[2], 0.0);
    QCOMPARE(t.GridTest->CellProps(2, 2).Color(), CellWhite);
    QCOMPARE(t.GridView->CellProps(6 + 2, point).Color(), CellWhite);
}

void TstResultActions::typingReadings()
{
    Bench b;
    TFTest &t = b.run();
    t.show();
    t.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t));
    t.GridTest->setEditTriggers(QAbstractItemView::AllEditTriggers); // as in the readings entry
    const auto typeInto = [&](int col, int row, const QString &keys) {
        t.GridTest->setCurrentCell(row, col);
        t.GridTest->setFocus();
        // Each key goes where the operator's would: the grid, then the cell editor it opens.
        for (QChar c : keys)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor hands its text over after the key
        return t.GridTest->Cells(col, row);
    };
    QCOMPARE(typeInto(1, 1, "12,5x-7"), QString("12.57"));
    QCOMPARE(typeInto(6, 1, "99"), QString()); // stand 1 has no meter at position 6
    QCOMPARE(typeInto(6, 2, "1234.5"), QString("1234.5"));

    // Ctrl+V and Shift+Insert as a desktop sends them (a control character, or no text)
    // paste nothing into a reading.
    QApplication::clipboard()->setText(QStringLiteral("777"));
    t.GridTest->setCurrentCell(2, 1);
    t.GridTest->setFocus();
    QTest::keyClick(QApplication::focusWidget(), '5');
    for (const auto &[key, modifiers, text] : {std::tuple{Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")},
                                               std::tuple{Qt::Key_Insert, Qt::ShiftModifier, QString()}}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(t.GridTest->Cells(1, 2), QString("5"));
}

void TstResultActions::savingTheRun()
{
    Bench b;
    TFTest &t = b.run();
    t.ADateinBase->setEnabled(true); // as a stopped run leaves them
    t.BReport->setEnabled(true);
    t.ADateinBase->trigger(); // nothing measured yet
    t.BReport->click();
    QCOMPARE(b.prompts.texts(), (QStringList{"Не одна точка теста не пройдена. Невозможно сохранить в архив!",
                                             "Не одна точка теста не пройдена. Невозможно создать протокол!"}));

    TableDataSet &points = *b.dm->ADOTestBuf;
    const int point = points.value(points.find("PMode", 0), "PNumPoint1").toInt();
    t.PointHasData[std::size_t(point)] = 1;
    b.main->Results[std::size_t(point)][3].Mean[2] = 0.25;
    b.main->Results[std::size_t(point)][3].Deviation[2] = 0.01;

    b.prompts.clear();
    b.prompts.onDialog([](QDialog &) { return false; }); // "Закрыть": no save
    t.ADateinBase->trigger();
    QCOMPARE(b.rows("TPositionCH"), 0);
    QVERIFY(t.ADateinBase->isEnabled());

    // A database that refuses the rows: the operator is told, nothing of the run is there.
    QCOMPARE(fixtures::refuseWrites(b.dm->database(), "INSERT", "TResult", "disk full"), QString());
    b.numbersConfirmed();
    t.ADateinBase->trigger();
    QVERIFY(b.prompts.lastText().startsWith("Результаты поверки не сохранены в базу данных: "));
    QVERIFY(b.prompts.lastText().contains("disk full"));
    QCOMPARE(b.rows("TMeasure") + b.rows("TPositionCH") + b.rows("TResult"), 0);
    QVERIFY(t.ADateinBase->isEnabled());

    QCOMPARE(fixtures::allowWrites(b.dm->database(), "TResult"), QString());
    b.prompts.clear();
    t.ADateinBase->trigger(); // the numbers typed before are still there
    QVERIFY(b.prompts.shown().size() == 1 && b.prompts.shown().first().kind == ScriptedPrompts::Shown::Dialog);
    QVERIFY(!t.ADateinBase->isEnabled()); // a run is saved once
    QCOMPARE(b.rows("TMeasure"), 1);
    QCOMPARE(b.rows("TPositionCH"), 5 + 6);
    QSqlQuery q(b.dm->database());
    QVERIFY(q.exec("SELECT p.PNumber, r.PMeasure FROM TPositionCH p JOIN TResult r ON r.PSecIndex = p.PIndex "
                   "WHERE p.PPositionStend = 3 AND p.PPositionCh = 2"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("S3-2")); // stand 3's numbers from grid row 2
    QCOMPARE(q.value(1).toDouble(), 0.25);
}

void TstResultActions::unsavedResultsAreKeptUntilLetGo_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("running"); // the run goes on, or has stopped and waits for its save
    for (const char *action : {"new run", "close the run window", "close the program", "another mode"}) {
        QTest::addRow("%s after the stop", action) << QString::fromLatin1(action) << false;
        if (qstrcmp(action, "new run") != 0) // while a run goes on, GO carries it on
            QTest::addRow("%s during the run", action) << QString::fromLatin1(action) << true;
    }
}

// The results of a run exist only in the run window until they are saved: what would start
// over or close it asks first, and "no" leaves everything as it was.
void TstResultActions::unsavedResultsAreKeptUntilLetGo()
{
    QFETCH(QString, action);
    QFETCH(bool, running);
    Bench b;
    TFTest &t = b.run();
    b.main->show();
    t.show();
    TableDataSet &points = *b.dm->ADOTestBuf;
    const int point = points.value(points.find("PMode", 0), "PNumPoint1").toInt();
    t.PointHasData[std::size_t(point)] = 1;
    b.main->Results[std::size_t(point)][3].Mean[2] = 0.25;
    // As a run going on, or a stopped one, leaves the two.
    t.AStop->setEnabled(running);
    t.ADateinBase->setEnabled(!running);
    const auto act = [&] {
        if (action == "new run")
            t.AGo->trigger();
        else if (action == "close the run window")
            t.close();
        else if (action == "close the program")
            b.main->close();
        else
            b.main->AAutoMistake->trigger();
    };
    b.main->AAutoMistake->setEnabled(true); // as the probe leaves it, beside the open run window
    const QString asked = "Результаты поверки не сохранены в базу данных. Продолжить без сохранения?";

    b.prompts.answerQuestions({false});
    act();
    QCOMPARE(b.prompts.texts(), QStringList{asked});
    QVERIFY(t.isVisible());
    QCOMPARE(t.AStop->isEnabled(), running);
    QCOMPARE(t.ADateinBase->isEnabled(), !running);
    QCOMPARE(b.main->Results[std::size_t(point)][3].Mean[2], 0.25);
    QCOMPARE(b.main->Mode, 2);
    QVERIFY(b.main->isVisible());

    // Saved, the results are in the archive: nothing is asked any more.
    t.AStop->setEnabled(false);
    t.ADateinBase->setEnabled(false);
    b.prompts.clear();
    act();
    QVERIFY2(!b.prompts.texts().contains(asked), qPrintable(b.prompts.texts().join(" | ")));
}

QTEST_MAIN(TstResultActions)
#include "tst_resultactions.moc"
