// The special points of a test: sensitivity (the meters must start at a small current),
// creep (they must not run without current) and the counting device (the register must
// advance by the energy given, from start readings the operator types). Also the two frames
// that take the current off the meters, and the judgement at the end of a special point.
#include "bench/run/TFTest.h"

#include "bench/data/RunVerdicts.h"
#include "bench/data/TDM.h"
#include "bench/link/Frames.h"
#include "bench/link/TransEngine.h"
#include "bench/run/KorColorStringGrid.h"
#include "bench/run/PointPlan.h"
#include "bench/shell/TFMain.h"
#include "common/Prompts.h"
#include "common/Scheduler.h"
#include "common/UTools.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

namespace bench {

namespace {

using judge::RegisterTariff1, judge::RegisterTariff2;
constexpr int SensitivityKind = judge::Sensitivity;
constexpr int CreepKind = judge::Creep;
constexpr int EvaluationGraceMs = 1000; ///< late replies are still taken in

const QString Present = QStringLiteral("Есть");
const QString Absent = QStringLiteral("Нет");

} // namespace

// Prepares a sensitivity point: the point's duration, the stand setups, a source frame carrying
// only the changed groups, then the test step and settle transactions. It always returns true.
bool TFTest::RunSensitivity()
{
    TransEngine &engine = *m_main.engine;
    const TableDataSet &points = *m_dm.ADOTestBuf;
    PollEnabled = true;
    GridTest->setPopupMenu(nullptr);
    // Minutes and seconds become one count of seconds. For example, PTimeM 2 and PTimeS 30 give
    // 150, stored in both `MeasurePeriod` and `PointTotal`.
    MeasurePeriod = PointTotal = points.currentValue(QStringLiteral("PTimeM")).toInt() * 60 +
                                 points.currentValue(QStringLiteral("PTimeS")).toInt();
    const QString timeText = QString::number(MeasurePeriod);
    const frames::SourceProgram program = plan::ChangedGroups(
        {m_main.SetU, m_main.SetI, m_main.SetF, m_main.SetAngle},
        {points.currentValue(QStringLiteral("PU")).toDouble(), DBVoltM->text(),
         points.currentValue(QStringLiteral("PI")).toDouble(), DBTokM->text(), 0});
    queueStandSetups(QStringLiteral("1"), timeText);
    // The source frame is queued only when at least one group differs from what the source was
    // last given.
    if (plan::HasGroups(program))
        engine.AddTrans({trSourceProgram, frames::sourceProgram(program), frames::SourceAddress, 130});
    engine.AddTrans({trTestStep, {}, 0, 101});
    engine.Frame.MeterCountText = "sens"; // the stands get the sensitivity variant of the meter setup
    engine.AddTrans({trSourceSettled, {}, 0, 99});
    return true;
}

// Prepares a creep or counting-device point. A register point enters twice. With `POK` hidden, the
// current is taken off and the grid opens for typed start readings. With `POK` shown, the source
// program and meter setups for the run are queued. Creep always goes straight to the second part.
bool TFTest::RunCreepOrCounter()
{
    TransEngine &engine = *m_main.engine;
    const TableDataSet &points = *m_dm.ADOTestBuf;
    const QueryDataSet &test = *m_dm.ADOTest1;
    const int kind = points.currentValue(QStringLiteral("PMode")).toInt();
    const bool creep = kind == CreepKind;
    // Tariff 2 reads its own energy field and its own "by energy" flag. Creep is never by energy.
    const char *energyField = kind == RegisterTariff2 ? "PCountEnergy1" : "PCountEnergy";
    const bool byEnergy = !creep && test.currentValue(QString::fromLatin1(kind == RegisterTariff2 ? "PEnergyCB1" : "PEnergyCB")).toBool();
    const double volts = points.currentValue(QStringLiteral("PU")).toDouble();
    const double amps = points.currentValue(QStringLiteral("PI")).toDouble();
    PollEnabled = true;

    if (!creep && POK->isHidden()) {
        // The register readings are typed before the meters get any energy.
        if (byEnergy)
            CurrentOffKeepVoltage();
        else
            CurrentOff();
        APrior->setEnabled(false);
        ANext->setEnabled(false);
        ASelect->setEnabled(false);
        BView->setChecked(false);
        GridTest->show();
        GridView->hide();
        GridTest->setFocus();
        BView->setEnabled(false);
        // Clearing the results and then marking each fitted meter as not judged makes
        // `registerVerdictsMissing` true until the operator judges every meter.
        ResetPointResults();
        awaitRegisterVerdicts();
        POK->show();
        GridTest->setEditTriggers(QAbstractItemView::AllEditTriggers);
        ZeroTestGrid();
        AStop->setEnabled(true);
        Run.enter(RunState::Phase::AwaitingReadings);
        m_prompts.plain(QString(), QStringLiteral("Введите значения счетных устройств и нажмите кнопку \"Далее\"."));
        return true;
    }
    // Second pass: the grid becomes read-only and `POK` is hidden again, so the next register
    // point starts with readings once more.
    if (!creep) {
        GridTest->setEditTriggers(QAbstractItemView::NoEditTriggers);
        BView->setEnabled(true);
        POK->hide();
    }
    if (m_main.Mode == 1 && byEnergy) {
        // The dose has to be delivered whole: no moving away meanwhile.
        ASelect->setEnabled(false);
        APrior->setEnabled(false);
        ANext->setEnabled(false);
    }
    GridTest->setPopupMenu(nullptr);
    const char letter = creep ? 'R' : 'S';

    // By energy, the stands get time "0" and the delivered dose ends the point. Otherwise they get
    // the measuring period.
    QString timeText = QStringLiteral("0");
    MeasurePeriod = PointTotal = points.currentValue(QStringLiteral("PTimeM")).toInt() * 60 +
                                 points.currentValue(QStringLiteral("PTimeS")).toInt();
    if (!byEnergy)
        timeText = QString::number(MeasurePeriod);

    // The source frame: the dose first when there is one, then the changed groups (the
    // current always: it was taken off for the readings), then the J switch.
    QByteArray groups;
    if (byEnergy) {
        const double wattHours = test.currentValue(QString::fromLatin1(energyField)).toDouble() * 1000;
        groups += frames::sourceGroup('Z', UTools::FloatToWire(wattHours));
        // The time the source needs for the dose at unit power factor, and a margin; a row
        // without voltage or current keeps its own time.
        if (volts * amps > 0)
            PointTotal = int(UTools::RoundHalfEven(wattHours * 3600 / (volts * amps), 0)) + 40;
    }
    // The angle is checked before it is zeroed, so group '4' is sent only if the source had a
    // nonzero angle.
    const bool angleChanged = m_main.SetAngle != 0;
    m_main.SetAngle = 0;
    m_main.SetI = amps;
    // The `m_main.Set*` fields track what the source was last told. Voltage and frequency groups
    // go out only when they change.
    if (m_main.SetU != volts) {
        m_main.SetU = volts;
        groups += frames::sourceGroup('1', DBVoltM->text());
    }
    groups += frames::sourceGroup('2', DBTokM->text());
    if (m_main.SetF != 50) {
        m_main.SetF = 50;
        groups += frames::sourceGroup('5', QStringLiteral("50"));
    }
    if (angleChanged)
        groups += frames::sourceGroup('4', QStringLiteral("0"));
    // The J switch is set to 1 for tariff 2, and reset to 0 only if it was on.
    if (kind == RegisterTariff2) {
        groups += frames::sourceGroup('J', QStringLiteral("1"));
        m_main.JOn = true;
    } else if (m_main.JOn) {
        groups += frames::sourceGroup('J', QStringLiteral("0"));
        m_main.JOn = false;
    }

    queueStandSetups(QStringLiteral("1"), timeText);
    // Covers stands 1 to the smaller of `countStend()` and `MaxStands`, present ones only. The
    // letter is 'R' for creep and 'S' for a register point.
    for (int n = 1; n <= m_main.countStend() && n <= MaxStands; ++n) {
        const TStend &s = m_main.Stands[std::size_t(n)];
        if (s.Present)
            engine.AddTrans({trMeterSetup,
                             frames::meterSetup(n, letter, QStringLiteral("0"), UTools::FloatToWire(s.PulsesPerKWh()),
                                                QStringLiteral("0")),
                             frames::standAddress(n), 130 - n});
    }
    engine.AddTrans({trSourceProgram, frames::dataRequest(frames::SourceAddress, 'P', groups), frames::SourceAddress, 110});
    // Only creep queues a test step here.
    if (creep)
        engine.AddTrans({trTestStep, {}, 0, 111});
    engine.AddTrans({trPollCycle, {}, 0, 30});
    return true;
}

// "Далее": calls `RunPoint` and then stores the readings typed in each stand's `GridTest` row as
// that meter's `Last` value. Stands without a row are skipped. A point number outside `Results`
// stores nothing.
void TFTest::BOKClick()
{
    RunPoint();
    const int point = currentPoint().number;
    if (point < 0 || std::size_t(point) >= m_main.Results.size())
        return;
    for (int n = 1; n <= m_main.countStend() && n <= MaxStands; ++n) {
        const int row = StandRow[std::size_t(n)];
        if (!m_main.Stands[std::size_t(n)].Present || row <= 0)
            continue;
        // Every position up to `countCH()` is read, fitted or not. Cell text is parsed with
        // `WireToFloat`.
        for (int p = 1; p <= m_main.countCH() && p <= MaxPositions; ++p)
            m_main.Results[std::size_t(point)][std::size_t(n)].Last[std::size_t(p)] =
                UTools::WireToFloat(GridTest->CellProps(p, row).CellText());
    }
}

// Writes a white "0" into every fitted position of each present stand's row, as the starting
// reading.
void TFTest::ZeroTestGrid()
{
    for (int n = 1; n <= m_main.countStend() && n <= MaxStands; ++n) {
        const int row = StandRow[std::size_t(n)];
        const TStend &s = m_main.Stands[std::size_t(n)];
        if (!s.Present || row <= 0)
            continue;
        for (int p = 1; p <= m_main.countCH() && p <= MaxPositions; ++p)
            if (s.Channel[std::size_t(p)])
                setTestCell(p, row, QStringLiteral("0"), CellWhite);
    }
}

// Programs the source with only the current group, set to zero, and records the zero current in
// `SetI`.
void TFTest::CurrentOff()
{
    m_main.SetI = 0;
    frames::SourceProgram program;
    program.i = QStringLiteral("0");
    m_main.engine->AddTrans({trSourceProgram, frames::sourceProgram(program), frames::SourceAddress, 200});
}

// Sends frequency 50, the voltage from `DBVoltM`, current 0 and angle 0 in one frame, so the
// meters keep their voltage.
void TFTest::CurrentOffKeepVoltage()
{
    m_main.SetI = 0;
    const QByteArray groups = frames::sourceGroup('5', QStringLiteral("50")) + frames::sourceGroup('1', DBVoltM->text()) +
                              frames::sourceGroup('2', QStringLiteral("0")) + frames::sourceGroup('4', QStringLiteral("0"));
    m_main.engine->AddTrans({trSourceProgram, frames::dataRequest(frames::SourceAddress, 'P', groups), frames::SourceAddress, 200});
}

// The point is captured now, so the judgement applies to this point even if the run moves on
// within the grace time. `guard` drops the judgement and `then` together if the generation
// changed.
void TFTest::EvaluateSpecialTest(std::function<void()> then)
{
    const CurrentPoint point = currentPoint();
    // Void once the run was stopped, started again or the window closed meanwhile.
    m_scheduler.post(EvaluationGraceMs, Run.guard([this, point, then = std::move(then)] {
        judgeSpecialPoint(point);
        if (then)
            then();
    }), this);
}

// Marks every fitted meter of the current point as not judged. A point number outside `Results`
// marks nothing.
void TFTest::awaitRegisterVerdicts()
{
    const int point = currentPoint().number;
    if (point < 0 || std::size_t(point) >= m_main.Results.size())
        return;
    forEachFittedMeter([&](int stand, int, int p) {
        m_main.Results[std::size_t(point)][std::size_t(stand)].Sum[std::size_t(p)] = RegisterNotJudged;
    });
}

// True only for a register point in range where at least one fitted meter is still not judged.
// Every other case is false.
bool TFTest::registerVerdictsMissing() const
{
    const CurrentPoint point = currentPoint();
    if ((point.kind != RegisterTariff1 && point.kind != RegisterTariff2) || point.number < 0 ||
        std::size_t(point.number) >= m_main.Results.size())
        return false;
    bool missing = false;
    forEachFittedMeter([&](int stand, int, int p) {
        missing = missing ||
                  m_main.Results[std::size_t(point.number)][std::size_t(stand)].Sum[std::size_t(p)] == RegisterNotJudged;
    });
    return missing;
}

// Judges each fitted meter by its pulse count. A register meter is marked unfit only when it got
// no pulse and is still unjudged. A sensitivity or creep meter gets "Есть" or "Нет" and a colour
// in both grids.
void TFTest::judgeSpecialPoint(const CurrentPoint &point)
{
    if (point.number < 0 || std::size_t(point.number) >= m_main.Results.size())
        return;
    PointResults &results = m_main.Results[std::size_t(point.number)];
    forEachFittedMeter([&](int stand, int row, int p) {
        StandResults &r = results[std::size_t(stand)];
        const double count = r.Count[std::size_t(p)];
        // `GridView` lays each stand's positions side by side. For example, grid row 2 with
        // `countCH()` 12 and position 3 gives column 15.
        const int viewCol = (row - 1) * m_main.countCH() + p;
        if (point.kind == RegisterTariff1 || point.kind == RegisterTariff2) {
            // A register that got no pulse at all did not advance: marked "Не годен" for
            // the operator to confirm or change; the others wait for the operator.
            if (count <= 0 && r.Sum[std::size_t(p)] == RegisterNotJudged) {
                r.Sum[std::size_t(p)] = RegisterNotFit;
                GridTest->CellProps(p, row).setColor(CellLightRed);
                GridView->CellProps(viewCol, point.number).setColor(CellLightRed);
            }
            return;
        }
        const int code = point.kind == SensitivityKind ? judge::sensitivityCode(count, m_main.sensThreshold())
                                                       : judge::creepCode(count);
        const verdict::Special test = judge::specialOf(point.kind);
        // Text and colour are set separately: the text says whether pulses were registered, and
        // the colour says whether the point's rule failed.
        const bool fit = !verdict::specialFailed(test, code);
        const bool registered = code == verdict::code::Registered; // the same code for creep seen
        const QString text = registered ? Present : Absent;
        const QColor colour = fit ? CellWhite : CellLightRed;
        setTestCell(p, row, text, colour);
        setViewCell(viewCol, point.number, text, colour);
    });
}

} // namespace bench
