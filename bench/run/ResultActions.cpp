// What the operator does with the results in the run window: choosing a meter in GridTest,
// typing register readings, clearing a meter's or a stand's readings, the manual verdicts of
// a counting device, saving the run to the archive and the group protocol.
#include "bench/run/TFTest.h"

#include "bench/data/ArchiveWriter.h"
#include "bench/data/GroupProtocolBuilder.h"
#include "bench/data/TDM.h"
#include "bench/link/Frames.h"
#include "bench/link/TransEngine.h"
#include "bench/run/KorColorStringGrid.h"
#include "bench/run/TFNumber.h"
#include "bench/shell/TFMain.h"
#include "common/DataFiles.h"
#include "common/LogCategories.h"
#include "common/Prompts.h"
#include "common/Scheduler.h"
#include "report/ReportOutput.h"
#include "common/UTools.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace bench {

namespace {

/// GridTestKeyPress: in the register readings a meter's cell takes digits, the decimal point
/// ("," typed as ".") and Backspace; other characters, and every character in a cell that is
/// not a meter's, are dropped. Keys that type nothing (arrows, Enter, Esc) pass.
class ReadingKeys : public QObject
{
public:
    ReadingKeys(std::function<bool()> meterChosen, QObject *parent)
        : QObject(parent), m_meterChosen(std::move(meterChosen))
    {
    }

    // The filter is installed on the grid and on its viewport, and it also lands on each cell
    // editor through ChildAdded, so a key is checked wherever it is typed. The order of the tests
    // matters. Keys that type nothing pass before the meter check, so the operator can still move
    // between cells that are not a meter's. Backspace has to be let through the printable test
    // because its text is a control character. Ctrl without Alt is dropped, while Ctrl+Alt passes
    // because it can type characters.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            // The cell editors are made as children of the grid's viewport.
            if (auto *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
                child->installEventFilter(this);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // No pasting into the readings: Ctrl+V and Shift+Insert come as control keys.
        if (key->matches(QKeySequence::Paste))
            return true;
        const QString text = key->text();
        const bool backspace = key->key() == Qt::Key_Backspace;
        // Arrows, Enter and Esc carry empty or non-printable text and go through untouched.
        if (text.isEmpty() || (!backspace && !text.at(0).isPrint()))
            return false;
        if ((key->modifiers() & Qt::ControlModifier) && !(key->modifiers() & Qt::AltModifier))
            return true;
        if (!m_meterChosen())
            return true;
        // The comma is swallowed and a "." key event with the same modifiers is sent to the same
        // object instead. That event passes through this filter again and is let through by the
        // final test.
        if (text == QLatin1String(",")) {
            QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, key->modifiers(), QStringLiteral("."));
            QCoreApplication::sendEvent(watched, &point);
            return true;
        }
        // Returning false delivers the key: Backspace, "." and a single digit. Anything else typed
        // into a meter's cell is eaten.
        return !(backspace || text == QLatin1String(".") || (text.size() == 1 && text.at(0).isDigit()));
    }

private:
    // Asked on every typed character, so the check always uses the selection as it is at that
    // moment.
    std::function<bool()> m_meterChosen;
};

} // namespace

// Both a click and a keyboard move go to GridTestMouseDown. currentCellChanged hands over (row,
// col), and the lambda swaps them into GridTestMouseDown's (col, row) order.
void TFTest::connectResultActions()
{
    connect(GridTest, &TKorColorStringGrid::cellMouseDown, this,
            [this](int col, int row, Qt::MouseButton) { GridTestMouseDown(col, row); });
    // The keyboard chooses a meter as a click does, so the readings can be typed cell by cell.
    connect(GridTest, &QTableWidget::currentCellChanged, this,
            [this](int row, int col) { GridTestMouseDown(col, row); });
    // The filter is parented to the window, which owns it. It reads the selection through
    // meterChosen rather than keeping a copy of its own.
    auto *keys = new ReadingKeys([this] { return meterChosen(); }, this);
    GridTest->installEventFilter(keys);
    // Cell editors are created as children of the viewport. Filtering the viewport is what lets
    // ChildAdded hook each new editor.
    GridTest->viewport()->installEventFilter(keys);
    connect(ASbrosCH, &QAction::triggered, this, &TFTest::ASbrosCHExecute);
    connect(ASbrosStend, &QAction::triggered, this, &TFTest::ASbrosStendExecute);
    connect(NFit, &QAction::triggered, this, &TFTest::NFitClick);
    connect(NNotFit, &QAction::triggered, this, &TFTest::NNotFitClick);
    connect(ADateinBase, &QAction::triggered, this, &TFTest::ADateinBaseExecute);
    connect(BReport, &QToolButton::clicked, this, &TFTest::BReportClick);
    connect(BNumber, &QToolButton::clicked, this, [this] { m_prompts.execDialog(*m_main.numberWindow); });
}

// GridTest row r shows stand RowStand[r], and column c is that stand's position c. The result is
// true only when both indices are in range, the stand is present and its Channel flag for the
// position is set. For example, SelRow 2 with RowStand[2] = 3 and SelCol 4 checks
// Stands[3].Channel[4]. Header cells in row 0 or column 0 always give false.
bool TFTest::meterChosen() const
{
    if (SelCol < 1 || SelRow < 1 || SelRow > MaxStands || SelCol > MaxPositions)
        return false;
    const int stand = RowStand[std::size_t(SelRow)];
    if (stand < 1 || stand > MaxStands)
        return false;
    const TStend &s = m_main.Stands[std::size_t(stand)];
    return s.Present && s.Channel[std::size_t(SelCol)];
}

void TFTest::GridTestMouseDown(int col, int row)
{
    // The selection is stored even when it lies outside the meters, and meterChosen is what later
    // rejects it.
    SelCol = col;
    SelRow = row;
    if (row >= 1 && row <= presentStands())
        Curves->chooseMeter(RowStand[std::size_t(row)], col);
    // The meter actions are usable only while a run can still be stopped and a fitted meter is
    // selected.
    const bool enabled = AStop->isEnabled() && meterChosen();
    for (QAction *a : {ASbrosCH, ASbrosStend, NFit, NNotFit})
        a->setEnabled(enabled);
}

// A clear-position command for the selected meter is queued for its stand, and the readings shown
// here are dropped at once without waiting for the stand.
void TFTest::ASbrosCHExecute()
{
    if (!meterChosen())
        return;
    const int stand = RowStand[std::size_t(SelRow)];
    const int address = frames::standAddress(stand);
    m_main.engine->AddTrans({trStandCommand, frames::clearPosition(address, SelCol).mid(1), address, 190});
    forgetReadings(stand, SelRow, SelCol);
}

// One reset command goes to the whole stand. Every position up to countCH, capped at MaxPositions,
// then has its readings forgotten locally.
void TFTest::ASbrosStendExecute()
{
    if (!meterChosen())
        return;
    const int stand = RowStand[std::size_t(SelRow)];
    const int address = frames::standAddress(stand);
    m_main.engine->AddTrans({trStandReset, {}, address, 190});
    for (int p = 1; p <= m_main.countCH() && p <= MaxPositions; ++p)
        forgetReadings(stand, SelRow, p);
}

// Only the current point is touched. Its stored result and its GridView cell are reset only if the
// point index lies in Results and the position is fitted. The GridTest cell is blanked in every
// case. The GridView column is (row − 1) × countCH + position: for row 2, countCH 6 and position
// 3, that is column 9.
void TFTest::forgetReadings(int stand, int row, int position)
{
    // Only readings taken after the reset count towards the meter's mean.
    const CurrentPoint point = currentPoint();
    if (point.number >= 0 && std::size_t(point.number) < m_main.Results.size() &&
        m_main.Stands[std::size_t(stand)].Channel[std::size_t(position)]) {
        m_main.Results[std::size_t(point.number)][std::size_t(stand)].resetPosition(position);
        setViewCell((row - 1) * m_main.countCH() + position, point.number, QString(), CellWhite);
    }
    setTestCell(position, row, QString(), CellWhite);
}

// The manual verdict is written into Sum of the selected meter at the current point. The matching
// cells in GridTest and in the current point's GridView row are coloured white for fit and light
// red for unfit. Nothing happens without a fitted meter selected or a valid current point.
void TFTest::giveRegisterVerdict(bool fit)
{
    const CurrentPoint point = currentPoint();
    if (!meterChosen() || point.number < 0 || std::size_t(point.number) >= m_main.Results.size())
        return;
    const int stand = RowStand[std::size_t(SelRow)];
    m_main.Results[std::size_t(point.number)][std::size_t(stand)].Sum[std::size_t(SelCol)] =
        fit ? RegisterFit : RegisterNotFit;
    const QColor colour = fit ? CellWhite : CellLightRed;
    GridTest->CellProps(SelCol, SelRow).setColor(colour);
    GridView->CellProps((SelRow - 1) * m_main.countCH() + SelCol, point.number).setColor(colour);
}

void TFTest::NFitClick()
{
    giveRegisterVerdict(true);
}

void TFTest::NNotFitClick()
{
    giveRegisterVerdict(false);
}

bool TFTest::anyPointCarriedOut() const
{
    // A point counts as carried out once its PointHasData byte is nonzero. ResetAllResults zeroes
    // every byte.
    return std::any_of(PointHasData.cbegin(), PointHasData.cend(), [](quint8 d) { return d != 0; });
}

bool TFTest::mayDiscardResults()
{
    // A run going on, and a stopped one until its save succeeds (saving is offered meanwhile),
    // has its results nowhere but in this window.
    const bool verification = m_main.Mode == 1 || m_main.Mode == 2;
    // No question is asked outside modes 1 and 2, when neither Stop nor Save is enabled, or when
    // no point produced data. Since a successful save disables ADateinBase, a saved and stopped
    // run is let go silently.
    if (!verification || !(AStop->isEnabled() || ADateinBase->isEnabled()) || !anyPointCarriedOut())
        return true;
    return m_prompts.question(QString(), QStringLiteral("Результаты поверки не сохранены в базу данных. "
                                                        "Продолжить без сохранения?"));
}

// Saving needs at least one point carried out and an accepted serial-number dialog.
void TFTest::ADateinBaseExecute()
{
    if (!anyPointCarriedOut()) {
        m_prompts.plain(QString(), QStringLiteral("Не одна точка теста не пройдена. Невозможно сохранить в архив!"));
        return;
    }
    if (!confirmSerialNumbers())
        return;
    if (SaveToArchive()) {
        ADateinBase->setEnabled(false); // a run is saved once
        int meters = 0;
        // This counts every fitted position of every present stand, whatever its verdict.
        forEachFittedMeter([&meters](int, int, int) { ++meters; });
        PStend->setText(QStringLiteral("Результаты сохранены: %1 счетчиков").arg(meters));
    }
}

// The run header is read from the current ADOTest1 record. One point is built per ADOTestBuf row
// and one stand per present stand, each listing its fitted positions with serial numbers. Results
// and PointHasData are passed by pointer, so the returned value is only usable while this window's
// buffers are unchanged. SaveToArchive uses it within the same call.
ArchiveRun TFTest::archiveRun() const
{
    ArchiveRun run;
    run.when = QDateTime::currentDateTime();
    const QueryDataSet &test = *m_dm.ADOTest1;
    run.testIndex = test.currentValue(QStringLiteral("PIndex")).toLongLong();
    run.energyCB = test.currentValue(QStringLiteral("PEnergyCB")).toBool();
    run.energyCB1 = test.currentValue(QStringLiteral("PEnergyCB1")).toBool();
    run.sensThreshold = m_main.sensThreshold();
    const TableDataSet &buf = *m_dm.ADOTestBuf;
    for (int row = 0; row < buf.rowCount(); ++row) {
        const auto v = [&](const char *field) { return buf.value(row, QString::fromLatin1(field)); };
        ArchivePoint p;
        p.number = v("PNumPoint1").toInt();
        p.numberBuf = v("PNumPointBuf").toInt();
        p.mode = v("PMode").toInt();
        p.percentU = v("PPersentU").toInt();
        p.percentI = v("PPersentI").toDouble();
        p.km = v("PKM").toDouble();
        p.lc = v("PLC").toInt();
        p.timeM = v("PTimeM").toInt();
        p.timeS = v("PTimeS").toInt();
        p.angle = v("PAngle").toDouble();
        p.measureMax = v("PMeasureMax").toDouble();
        p.measureMin = v("PMeasureMin").toDouble();
        p.inverseTok = v("PInverseTok").toBool();
        p.countMeasure = v("PCountMeasure").toInt();
        // The energy field is stored as wire text and converted here with WireToFloat.
        p.energyKWh = UTools::WireToFloat(v("PTimeSEnergy").toString());
        run.points << p;
    }
    for (int n = 1; n <= m_main.countStend() && n <= MaxStands; ++n) {
        const TStend &s = m_main.Stands[std::size_t(n)];
        if (!s.Present)
            continue;
        ArchiveStand stand{n, s.TipIndex, {}};
        for (int p = 1; p <= m_main.countCH() && p <= MaxPositions; ++p)
            if (s.Channel[std::size_t(p)])
                stand.meters << ArchiveStand::Meter{p, serialNumber(n, p)};
        run.stands << stand;
    }
    run.results = &m_main.Results;
    run.pointHasData = &PointHasData;
    return run;
}

bool TFTest::SaveToArchive()
{
    // DBGrid is disabled while the write is in progress. It is re-enabled, and the point list
    // moved back to its first row, whether or not the write succeeded.
    DBGrid->setEnabled(false);
    const qint64 startedMs = m_scheduler.nowMs();
    archive::Written written;
    // An empty failure string means success. Any other text is the reason, which is both logged
    // and shown.
    const QString failure = archive::write(m_dm.database(), archiveRun(), &written);
    const qint64 tookMs = m_scheduler.nowMs() - startedMs;
    DBGrid->setEnabled(true);
    m_dm.ADOTestBuf->setCurrentRow(0);
    if (failure.isEmpty())
        qCInfo(logArchive).noquote() << QStringLiteral("Сохранено в архив: поверок %1, счетчиков %2, результатов %3, %4 мс")
                                            .arg(written.runs).arg(written.meters).arg(written.results).arg(tookMs);
    else
        qCWarning(logArchive).noquote() << QStringLiteral("Результаты не сохранены (%1 мс): %2").arg(tookMs).arg(failure);
    if (!failure.isEmpty()) {
        // Nothing of the run went in; the results stay on screen for another try.
        m_prompts.error(QStringLiteral("Ошибка"),
                        QStringLiteral("Результаты поверки не сохранены в базу данных: ") + failure);
        return false;
    }
    return true;
}

// The protocol has the same preconditions as the archive: a point carried out and the serial
// numbers confirmed. Steps are taken from every ADOTestBuf row. Times are passed as the buffer's
// energy-time text, and the results, stands and serial numbers are read live through pointers and
// a callback.
void TFTest::BReportClick()
{
    if (!anyPointCarriedOut()) {
        m_prompts.plain(QString(), QStringLiteral("Не одна точка теста не пройдена. Невозможно создать протокол!"));
        return;
    }
    if (!confirmSerialNumbers())
        return;
    protocol::GroupRun run;
    const TableDataSet &buf = *m_dm.ADOTestBuf;
    for (int row = 0; row < buf.rowCount(); ++row) {
        const auto v = [&](const char *field) { return buf.value(row, QString::fromLatin1(field)); };
        protocol::Step step;
        step.number = v("PNumPoint1").toInt();
        step.mode = v("PMode").toInt();
        step.percentU = v("PPersentU").toDouble();
        step.percentI = v("PPersentI").toDouble();
        step.u = v("PU").toDouble();
        step.i = v("PI").toDouble();
        step.km = v("PKM").toDouble();
        step.lc = v("PLC").toInt();
        step.angle = v("PAngle").toDouble();
        step.timeM = v("PTimeMEnergy").toString();
        step.timeS = v("PTimeSEnergy").toString();
        step.measureMax = v("PMeasureMax").toDouble();
        step.measureMin = v("PMeasureMin").toDouble();
        step.countMeasure = v("PCountMeasure").toInt();
        step.inverseTok = v("PInverseTok").toBool();
        run.steps << step;
    }
    run.results = &m_main.Results;
    run.pointHasData = &PointHasData;
    run.stands = &m_main.Stands;
    run.countStend = m_main.countStend();
    run.countCH = m_main.countCH();
    run.sensThreshold = m_main.sensThreshold();
    run.serialNumber = [this](int stand, int position) { return serialNumber(stand, position); };

    QString failure;
    const QString folder = reports::protocolsFolder(&failure);
    protocol::Made made;
    // An empty folder means the protocols folder could not be found. The reason from
    // protocolsFolder then follows the fixed "not made" text, and nothing is built.
    if (folder.isEmpty())
        made.failure = reports::GroupProtocolNotMade + failure;
    else
        made = protocol::BuildGroupProtocol(run, *m_main.dataReport(),
                                            DataFiles::locate(QStringLiteral("GReport.xlsx")), folder);
    // Without a spreadsheet program the operator at least learns where the workbooks are.
    if (const QString unopened = reports::openMadeWorkbooks(m_main.registry(), made.workbooks); !unopened.isEmpty())
        m_prompts.information(QString(), unopened);
    // The folder is announced whenever at least one workbook was written, even if a failure is
    // reported next.
    if (!made.workbooks.isEmpty())
        PStend->setText(QStringLiteral("Протоколы записаны в папку: ") + QDir::toNativeSeparators(folder));
    if (!made.failure.isEmpty())
        m_prompts.error(QStringLiteral("Ошибка"), made.failure);
}

bool TFTest::confirmSerialNumbers()
{
    // Returns true only when the operator accepts the serial-number window. A cancel stops both
    // the save and the protocol.
    return m_prompts.execDialog(*m_main.numberWindow);
}

QString TFTest::serialNumber(int stand, int position) const
{
    // The number window is organised by grid row, so the stand is first mapped to its row through
    // StandRow.
    return m_main.numberWindow->serialNumber(StandRow[std::size_t(stand)], position);
}

} // namespace bench
