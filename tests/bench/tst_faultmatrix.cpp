// Every fault the bench can show, at every kind of point of an automatic verification, through
// the real windows against the simulator in virtual time: the run either goes on to its end or
// stops with the reason on screen, within a bound; nothing of a stopped run acts afterwards;
// what the grids showed before the fault is still there; and the window can start again.
#include "bench/data/TDM.h"
#include "bench/link/TransEngine.h"
#include "bench/run/KorColorStringGrid.h"
#include "bench/run/TFTest.h"
#include "bench/shell/TFMain.h"
#include "sim/Scenario.h"
#include "tests/fixtures/ControllerWindow.h"

#include <QAction>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace bench;

namespace {

constexpr int WarmUp = 5, Sensitivity = 1, Creep = 2, RegisterByTime = 3, RegisterByEnergy = 4;
constexpr int BoundSeconds = 3600;

const QString Done = QStringLiteral("Тест завершен");
const QString Readings = QStringLiteral("Введите значения счетных устройств и нажмите кнопку \"Далее\".");
const QString Verdicts =
    QStringLiteral("Заполните результаты прохождения теста по каждому счетчику и нажмите кнопку \"GO\".");

/// How the fault is put on the bench.
enum class Target { Stand, Source, Status, Port };

struct Fault
{
    Target target;
    sim::FaultKind kind = sim::FaultKind::Silent; ///< Stand, Source
    int status = 0;                                ///< Status: the source's status bits
};

/// The demo bench with the whole demo test: a warm-up, the error points, sensitivity, creep,
/// the register of tariff 1 by time and of tariff 2 by energy.
struct Verification : fixtures::ControllerWindow
{
    TFTest *run = nullptr;
    int answered = 0;

    Verification() : ControllerWindow(QStringLiteral("faultmatrix"))
    {
        simulator.applyScenario(sim::Scenario::demo());
        QSqlQuery q(dm->database());
        q.exec("UPDATE TTest SET PCountDeviceCB1 = 1, PEnergyCB = 0, PEnergyCB1 = 1");
        q.exec("UPDATE THand SET PProgon = 1, PTimeMProgon = 0, PTimeSProgon = 20, PPerUProgon = 100, PPerIProgon = 100");
        dm->ADOTest1->reopen();
        dm->ADOHand->refresh();
        reg.registry().writeString("SoftWare\\TK710 v2.0\\confStend", "tipf", "1");
        openOnSimulator();
        probeAndTickAll();
        main->AAutoMistake->trigger();
        run = main->runWindow;
    }
    /// The operator's part: readings typed, register verdicts given, GO pressed again.
    void answer()
    {
        const QStringList texts = prompts.texts();
        for (; answered < texts.size(); ++answered) {
            if (texts.at(answered) == Readings && run->POK->isVisible()) {
                run->BOK->click();
            } else if (texts.at(answered) == Verdicts && run->AGo->isEnabled()) {
                for (int row = 1; row <= 3; ++row)
                    for (int c = 1; c <= 6; ++c) {
                        run->GridTestMouseDown(c, row);
                        if (run->NFit->isEnabled())
                            run->NFit->trigger();
                    }
                run->AGo->trigger();
            }
        }
    }
    bool finished() const { return prompts.texts().contains(Done); }
    bool stopped() const { return run->AGo->isEnabled() && !run->AStop->isEnabled(); }
    CurrentPoint point() const { return run->currentPoint(); }
    /// The point is under way: its countdown runs.
    bool counting(int kind) const
    {
        const int k = point().kind;
        const bool register_ = kind == RegisterByTime || kind == RegisterByEnergy;
        const int wanted = kind == RegisterByTime ? 3 : kind == RegisterByEnergy ? 4 : kind;
        return (register_ ? k == wanted : k == kind) && run->TTime->isActive() && run->Remaining > 2;
    }
    void inject(const Fault &f)
    {
        switch (f.target) {
        case Target::Stand: simulator.faults().add({f.kind, 2, sim::AnyCommand, 3}); break;
        case Target::Source: simulator.faults().add({f.kind, sim::SourceDevice, sim::AnyCommand, 3}); break;
        case Target::Status: simulator.source().addStatusFault(f.status, 1, 0); break;
        case Target::Port: simulator.unplug(); break;
        }
    }
    QMap<QPair<int, int>, QString> viewCells(int rowsBelow) const
    {
        QMap<QPair<int, int>, QString> cells;
        for (int r = 1; r < rowsBelow && r < run->GridView->RowCount(); ++r)
            for (int c = 1; c < run->GridView->ColCount(); ++c)
                cells.insert({c, r}, run->GridView->CellProps(c, r).CellText());
        return cells;
    }
};

} // namespace

Q_DECLARE_METATYPE(Fault)

class TstFaultMatrix : public QObject
{
    Q_OBJECT
private slots:
    void runEndsOrRecovers_data();
    void runEndsOrRecovers();
};

void TstFaultMatrix::runEndsOrRecovers_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("kind");
    using sim::FaultKind;
    const QList<QPair<QString, FaultKind>> kinds{{"Silent", FaultKind::Silent},
                                                 {"Nak", FaultKind::Nak},
                                                 {"WrongChecksum", FaultKind::WrongChecksum},
                                                 {"SplitReply", FaultKind::SplitReply},
                                                 {"Garbage", FaultKind::Garbage},
                                                 {"DoubleReply", FaultKind::DoubleReply}};
    QList<QPair<QString, Fault>> faults;
    for (const auto &[name, kind] : kinds) {
        faults << qMakePair("stand 2 " + name, Fault{Target::Stand, kind, 0});
        faults << qMakePair("source " + name, Fault{Target::Source, kind, 0});
    }
    faults << qMakePair(QStringLiteral("voltage overload"), Fault{Target::Status, {}, 64});
    faults << qMakePair(QStringLiteral("current overload"), Fault{Target::Status, {}, 128});
    faults << qMakePair(QStringLiteral("protection tripped"), Fault{Target::Status, {}, 32});
    faults << qMakePair(QStringLiteral("port vanishes"), Fault{Target::Port, {}, 0});
    const QList<QPair<QString, int>> points{{"error point", 0},
                                            {"warm-up", WarmUp},
                                            {"sensitivity", Sensitivity},
                                            {"creep", Creep},
                                            {"register by time", RegisterByTime},
                                            {"register by energy", RegisterByEnergy}};
    for (const auto &[faultName, fault] : faults)
        for (const auto &[pointName, kind] : points)
            QTest::newRow(qPrintable(faultName + ", " + pointName)) << fault << kind;
}

void TstFaultMatrix::runEndsOrRecovers()
{
    QFETCH(Fault, fault);
    QFETCH(int, kind);
    Verification v;
    v.run->AGo->trigger();

    // Up to the point of that kind, under way.
    int seconds = 0;
    for (; seconds < BoundSeconds && !v.counting(kind) && !v.finished(); ++seconds) {
        v.scheduler.advance(1000);
        v.answer();
    }
    QVERIFY2(v.counting(kind), qPrintable(v.prompts.texts().join('|')));
    const int faultRow = v.point().number;
    const QMap<QPair<int, int>, QString> before = v.viewCells(faultRow);
    const int promptsBefore = int(v.prompts.shown().size());
    v.inject(fault);

    // It ends (the test done, or stopped with the reason on screen) or goes on, within the bound.
    for (; seconds < BoundSeconds && !v.finished() && !(v.stopped() && v.prompts.shown().size() > promptsBefore);
         ++seconds) {
        v.scheduler.advance(1000);
        v.answer();
    }
    QVERIFY2(v.finished() || v.stopped(), qPrintable(v.prompts.texts().join('|')));
    QVERIFY2(!v.run->TTime->isActive() && !v.run->GlobalTime->isActive(), "a stopped run keeps counting");
    if (!v.finished())
        QVERIFY2(v.prompts.shown().size() > promptsBefore, "a run stopped without a word"); // the reason is said

    // Nothing of the stopped run acts afterwards (once the switch-off it asked for is through).
    v.scheduler.advance(10000);
    v.answer();
    const QStringList said = v.prompts.texts();
    const int row = v.dm->ADOTestBuf->currentRow();
    v.scheduler.advance(60000);
    QCOMPARE(v.dm->ADOTestBuf->currentRow(), row);
    QVERIFY(!v.run->TTime->isActive());
    QVERIFY2(v.prompts.texts() == said, qPrintable(v.prompts.texts().mid(said.size()).join("|")));
    QVERIFY2(!v.run->AStop->isEnabled() && v.run->AGo->isEnabled(), "the window does not take a new start");

    // What the grids showed before the fault is still there.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(v.run->GridView->CellProps(it.key().first, it.key().second).CellText() == it.value(),
                 qPrintable(QStringLiteral("cell %1/%2").arg(it.key().first).arg(it.key().second)));
    QVERIFY(v.run->ADateinBase->isEnabled());

    if (fault.target == Target::Stand) {
        // A stand in trouble is named once, and the others are measured on at that point.
        QVERIFY2(said.filter(QStringLiteral("№2")).size() <= 1, qPrintable(said.join('|')));
        if (kind == 0) {
            for (int stand : {1, 3})
                QCOMPARE(v.main->Results.at(std::size_t(faultRow))[std::size_t(stand)].Count[1], 3.0);
        }
    }

    // The bench back (the port chosen again where it was gone): a new run starts and counts.
    if (fault.target == Target::Port)
        v.main->OpenPort();
    v.simulator.faults().clear();
    v.scheduler.advance(10000);
    v.run->AGo->trigger();
    bool countsAgain = false;
    for (int s = 0; s < 300 && !countsAgain; ++s) {
        v.scheduler.advance(1000);
        v.answer();
        countsAgain = v.run->TTime->isActive();
    }
    QVERIFY2(countsAgain, qPrintable(v.prompts.texts().join('|')));
}

QTEST_MAIN(TstFaultMatrix)
#include "tst_faultmatrix.moc"
