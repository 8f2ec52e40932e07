// The main window's side of the bench link: the probe of "Опросить стенды", the stand list
// and grid it updates, the periodic source reading, and what the engine asks of the window.
#include "bench/shell/TFMain.h"

#include "bench/data/TDM.h"
#include "bench/link/StandReply.h"
#include "bench/link/TransEngine.h"
#include "bench/run/TFTest.h"
#include "bench/shell/MainConfig.h"
#include "bench/shell/MainDialogs.h"
#include "common/Prompts.h"
#include "common/RegistryIni.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

namespace bench {

// Binds the type-filter and test combos to their query datasets by column name, and the stand grid
// to the stand table. The grid layout is reapplied on every model reset, because reopening the
// table drops the hidden columns, order and widths.
void TFMain::bindDataSets()
{
    TDM &dm = m_deps.dm;
    DBTipF->setModel(dm.ADOTipF);
    DBTipF->setModelColumn(dm.ADOTipF->column(QStringLiteral("PTip")));
    DBLTest->setModel(dm.ADOTest1);
    DBLTest->setModelColumn(dm.ADOTest1->column(QStringLiteral("PNameTable")));
    connect(DBTipF, &QComboBox::activated, this, &TFMain::DBTipFCloseUp);
    connect(DBLTest, &QComboBox::activated, this, &TFMain::DBLTestCloseUp);

    DBStend->setModel(dm.ADOTableStend);
    // Reopening the stand table (a probe, a new filter) resets the view's columns.
    connect(dm.ADOTableStend, &QAbstractItemModel::modelReset, this, &TFMain::layoutStandGrid);
    layoutStandGrid();
}

// The three lookup columns are moved one after another just after the stand number. For example,
// if PNumStend is at visual index 0, then PNameTip goes to 1, PNameIdent to 2 and PReduct to 3.
// Each PCh1..PCh<MaxPositions> channel column is 44 wide, and ShowChannelColumns then decides
// which of them show.
void TFMain::layoutStandGrid()
{
    const TableDataSet *grid = m_deps.dm.ADOTableStend;
    for (const char *hidden : {"PPointTip", "PChecked"})
        DBStend->setColumnHidden(grid->column(QString::fromLatin1(hidden)), true);
    // The looked-up type columns stand right after the stand number, as the operator reads them.
    QHeaderView *header = DBStend->horizontalHeader();
    int place = header->visualIndex(grid->column(QStringLiteral("PNumStend"))) + 1;
    for (const char *lookup : {"PNameTip", "PNameIdent", "PReduct"})
        header->moveSection(header->visualIndex(grid->column(QString::fromLatin1(lookup))), place++);
    DBStend->setColumnWidth(grid->column(QStringLiteral("PNumStend")), 80);
    DBStend->setColumnWidth(grid->column(QStringLiteral("PNameTip")), 150);
    DBStend->setColumnWidth(grid->column(QStringLiteral("PNameIdent")), 170);
    for (int i = 1; i <= MaxPositions; ++i)
        DBStend->setColumnWidth(grid->column(QStringLiteral("PCh%1").arg(i)), 44);
    ShowChannelColumns();
}

// With no type chosen (row -1) the three fields are cleared. Otherwise each rating shows one
// decimal, so 5 becomes "5.0".
void TFMain::showFilterRatings()
{
    const QueryDataSet *types = m_deps.dm.ADOTipF;
    const int row = DBTipF->currentIndex();
    const auto rating = [&](const char *field) {
        return row < 0 ? QString() : QString::number(types->value(row, QString::fromLatin1(field)).toDouble(), 'f', 1);
    };
    DBUnom->setText(rating("PUnom"));
    DBInom->setText(rating("PInom"));
    DBImax->setText(rating("PImax"));
}

// A failed filter is reported, but the ratings are still refreshed and the chosen row's PIndex is
// still saved to the registry.
void TFMain::DBTipFCloseUp(int row)
{
    if (const QString failure = m_deps.dm.ApplyTypeFilter(row); !failure.isEmpty())
        m_deps.prompts.error(QString(), failure);
    showFilterRatings();
    m_deps.registry.writeInteger(config::StendKey, config::TipF,
                                 m_deps.dm.ADOTipF->value(row, QStringLiteral("PIndex")).toInt());
}

// The chosen test becomes the dataset's current test and its PIndex is saved to the registry.
void TFMain::DBLTestCloseUp(int row)
{
    m_deps.dm.setCurrentTest(row);
    m_deps.registry.writeInteger(config::StendKey, config::Test,
                                 m_deps.dm.ADOTest1->value(row, QStringLiteral("PIndex")).toInt());
}

// Nothing is sent while the console button is down. Stand numbers are 1-based and are limited by
// both the stand count and the list length: with a count of 4 and 6 list items, only items 1–4 are
// looked at.
void TFMain::AReplyExecute()
{
    if (consoleDown())
        return;
    QList<int> ticked;
    for (int n = 1; n <= countStend() && n <= CBStend->count(); ++n)
        if (CBStend->item(n - 1)->checkState() == Qt::Checked)
            ticked << n;
    engine->AReplyExecute(ticked);
    StandsReset();
    // The window is enabled again only by probeDone or probeAbandoned.
    setEnabled(false); // the whole window waits for the probe cycle
    PStend->setText(QStringLiteral("Идет опрос стендов !"));
}

// A stand beyond the list has no item, so nothing changes.
void TFMain::setStandLine(int stand, const QString &suffix)
{
    if (QListWidgetItem *item = CBStend->item(stand - 1)) {
        const QSignalBlocker quiet(CBStend); // a caption is not a tick
        item->setText(QStringLiteral("Стенд %1").arg(stand) + suffix);
    }
}

void TFMain::standAnswered(int stand)
{
    setStandLine(stand, QStringLiteral(" - есть"));
}

void TFMain::standSilent(int stand)
{
    setStandLine(stand, QStringLiteral(" - нет"));
}

void TFMain::probeDone(bool standFound)
{
    if (standFound)
        StandsFound();
    setEnabled(true);
    PStend->clear();
}

void TFMain::probeAbandoned()
{
    setEnabled(true);
    PStend->clear();
}

// Stands is indexed from 1. Only stands marked Present, up to the list length and MaxStands, are
// written to the table before the modes are enabled.
void TFMain::StandsFound()
{
    QList<int> present;
    for (int n = 1; n <= CBStend->count() && n <= MaxStands; ++n)
        if (Stands[n].Present)
            present << n;
    // Without the stands in the table there is nothing to set up: the modes stay off.
    if (const QString failure = m_deps.dm.markPresentStands(present); !failure.isEmpty()) {
        m_deps.prompts.error(QString(), failure);
        return;
    }
    ShowChannelColumns();
    MProverka->setEnabled(true);
    for (QAction *a : {AHand, AAutoRegul, AAutoMistake})
        a->setEnabled(true);
    PTable->show();
    LTable->show();
}

// On the first tick after an overload (ExtraReads == 4), four reads are queued and ExtraReads
// drops to 3. ShowSourceState then ignores three replies while the source recovers, one per reply.
void TFMain::TAddSendParamSourceTimer()
{
    // Only between exchanges, with no link error on screen, the console button up and a port
    // to read through.
    if (engine->TDog->isActive() || engine->ErrorShown || consoleDown() || !Com1->IsOpen())
        return;
    const TTrans read{trSourceRead, {}, 1, 100};
    if (ExtraReads == 4) {
        ExtraReads = 3;
        for (int i = 0; i < 3; ++i)
            engine->AddTrans(read);
    }
    engine->AddTrans(read);
}

// A checked TBPult means the console is down, and every link action here then stops.
bool TFMain::consoleDown() const
{
    return TBPult->isChecked();
}

int TFMain::countStend() const
{
    return sfConfigStend->SECountStend->value();
}

int TFMain::countCH() const
{
    return sfConfigStend->SECountCh->value();
}

int TFMain::sensThreshold() const
{
    return sfParam->sens();
}

void TFMain::setLinkMenusEnabled(bool enabled)
{
    PMenu->setEnabled(enabled);
    M_File->setEnabled(enabled);
}

// The reply is parsed against the current mode, counts, sensitivity threshold and stand state. The
// engine's SkippedStands is passed so the parser can update it, and the results go into the run
// window.
void TFMain::parseStandReply(int stand, const QByteArray &reply)
{
    ParseStandReply(stand, reply,
                    StandReplyInput{Mode, countStend(), countCH(), sensThreshold(), Stands, Results,
                                    &engine->Frame.SkippedStands},
                    *runWindow);
}

bool TFMain::pollEnabled() const
{
    return runWindow->PollEnabled;
}

// The point's countdown is reset to its full length and started, and the run enters the measuring
// phase.
void TFMain::meterSetupSent()
{
    runWindow->Remaining = runWindow->PointTotal;
    runWindow->TTime->start();
    runWindow->Run.enter(RunState::Phase::Measuring);
}

// Mode 0 means no run is set up, so there is no point to restart.
void TFMain::restartPoint()
{
    if (Mode != 0)
        runWindow->RestartPoint();
}

void TFMain::testStep()
{
    runWindow->ClearTestGrid();
    runWindow->ResetPointResults();
}

// A value of -1 marks a set point as unknown. overloadReaction tests SetU and SetI against -1, and
// treats SetI == -1 as the cue to program the source again.
void TFMain::forgetSetPoints()
{
    SetI = SetU = SetF = -1.0;
    SetAngle = -1;
    JOn = false;
}

} // namespace bench
