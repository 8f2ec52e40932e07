/*
 * Builds the controller's main window from injected dependencies: the serial port, the frame link
 * over it, the transaction engine that takes this window as its host, and two scheduler timers. It
 * then builds actions, menus and layout before FormCreate restores settings from the registry and
 * opens the port. The port choice lives in the exclusive portGroup, where the checked action's
 * data is the port name; restorePortChoice restores it, OpenPort reads it and storePortChoice
 * writes it back on close. Stand ticks are stored on every change, and stand and position counts
 * when the configuration dialog is accepted. Closing passes through the run window first;
 * FormClose then stops the link, saves settings once and sends the closing frame.
 */
#include "bench/shell/TFMain.h"

#include "bench/data/TDM.h"
#include "bench/data/TFdataReport.h"
#include "bench/run/TFNumber.h"
#include "bench/link/FrameLink.h"
#include "bench/link/Frames.h"
#include "bench/link/TransEngine.h"
#include "bench/run/TFTest.h"
#include "bench/shell/ControllerStart.h"
#include "bench/shell/MainConfig.h"
#include "bench/shell/MainDialogs.h"
#include "bench/shell/TFLineMonitor.h"
#include "common/LogCategories.h"
#include "common/LogViewer.h"
#include "common/Prompts.h"
#include "common/RegistryIni.h"
#include "common/Scheduler.h"
#include "common/ServiceLog.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

namespace bench {

namespace {
/// The database program beside the controller in its working directory.
QString baseProgramName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("BaseTK710.exe");
#else
    return QStringLiteral("BaseTK710");
#endif
}

/// The row of a remembered choice. One that is missing (a fresh start, a deleted row) leaves
/// the first row in force, as a failed locate leaves the first record current.
int rememberedRow(const QueryDataSet &list, int key)
{
    // find gives a negative row when no row has that PIndex. With rows present, the first row is
    // used instead: for example, a stored PIndex 7 missing from 3 rows gives row 0. An empty list
    // returns the negative row unchanged.
    const int row = list.find(QStringLiteral("PIndex"), key);
    return row < 0 && list.rowCount() > 0 ? 0 : row;
}
} // namespace

TFMain::TFMain(MainDeps deps, QWidget *parent) : QMainWindow(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("TFMain"));
    setWindowTitle(ControllerTitle);
    resize(1100, 720);

    // The port name is not set here; OpenPort gives it the checked menu port each time it opens.
    Com1 = new TAsynCom(m_deps.scheduler, m_deps.lineFactory, this);
    Com1->setObjectName(QStringLiteral("Com1"));
    Com1->setRTS(true);
    Com1->setBaudRate(19200);
    Com1->setByteSize(8);
    frameLink = new FrameLink(*Com1, this);
    // The lambda reads TBPult each time the link asks, so it relies on buildLayout having created
    // the button before the link's first question.
    frameLink->setConsoleDown([this] { return TBPult->isChecked(); });
    connect(Com1, &TAsynCom::portLost, this, &TFMain::portLost);
    // The window is passed as the engine's LinkHost, so the engine reads stands, mode and source
    // range through this object.
    engine = new TransEngine(m_deps.scheduler, *Com1, *frameLink, *this, m_deps.prompts, this);
    // The periodic source reading runs every 3000 ms and is started in FormCreate. The resource
    // timer below ticks every 1000 ms and starts only after the port is opened.
    TAddSendParamSource = m_deps.scheduler.createTimer(this);
    TAddSendParamSource->setInterval(3000);
    connect(TAddSendParamSource, &SchedulerTimer::timeout, this, &TFMain::TAddSendParamSourceTimer);
    TTimeLimit = m_deps.scheduler.createTimer(this);
    TTimeLimit->setInterval(1000);
    connect(TTimeLimit, &SchedulerTimer::timeout, this, &TFMain::TTimeLimitTimer);

    sfConfigStend = new SFConfigStend(this);
    sfParam = new SFParam(this);
    sfAbout = new SFAbout(this);
    runWindow = new TFTest(*this, m_deps.dm, m_deps.prompts, m_deps.scheduler, this);
    numberWindow = new TFNumber(m_deps.prompts, this);

    // Actions come first because buildMenus and buildLayout place them. The connects below also
    // need AReply, AStopButton and ASource to exist. FormCreate runs last because it reads
    // controls built here: portGroup, CBStend, DBTipF and the spin boxes.
    buildActions();
    buildMenus();
    buildLayout();
    bindDataSets();
    bindSetup();
    connect(AReply, &QAction::triggered, this, &TFMain::AReplyExecute);
    connect(AStopButton, &QAction::triggered, this, &TFMain::AStopButtonExecute);
    connect(ASource, &QAction::triggered, this, &TFMain::ASourceExecute);
    FormCreate();
}

TFMain::~TFMain() = default;

void TFMain::FormCreate()
{
    RegistryIni &r = m_deps.registry;
    ResourceExhausted = false;
    StartDir = QDir::currentPath();
    setLinkMenusEnabled(false); // until the first valid data reply
    ExtraReads = 0;
    TAddSendParamSource->start();
    engine->start();
    Mode = 0;

    // Each value falls back to its config default when the registry has none.
    sfParam->setSens(r.readInteger(config::SensKey, config::Sens, config::DefaultSens));
    // This must run before OpenPort at the end, since OpenPort opens whichever port action is
    // checked.
    restorePortChoice();
    sfConfigStend->SECountStend->setValue(r.readInteger(config::StendKey, config::CountStend, config::DefaultCountStend));
    sfConfigStend->SECountCh->setValue(r.readInteger(config::StendKey, config::CountCH, config::DefaultCountCH));
    sfConfigStend->setConnectTip(r.readInteger(config::StendKey, config::ConnectTip, config::DefaultConnectTip));
    // ShowChannelColumns reads SECountCh, so it follows the spin box being restored.
    ShowChannelColumns();

    // The remembered filter type and test, by PIndex.
    const int filterRow = rememberedRow(*m_deps.dm.ADOTipF, r.readInteger(config::StendKey, config::TipF, 0));
    // The combo, the data module's filter and the ratings shown all take the same row.
    DBTipF->setCurrentIndex(filterRow);
    m_deps.dm.ApplyTypeFilter(filterRow);
    showFilterRatings();
    const int testRow = rememberedRow(*m_deps.dm.ADOTest1, r.readInteger(config::StendKey, config::Test, 0));
    DBLTest->setCurrentIndex(testRow);
    m_deps.dm.setCurrentTest(testRow);

    // FillStandList ticks every line, then this loop sets each from useST<n>, ticked when absent.
    // For example, with 3 stands and useST2 false, stands 1 and 3 stay ticked. The itemChanged
    // connection is made after the loop, so restoring the ticks does not write them back.
    FillStandList();
    for (int n = 1; n <= CBStend->count(); ++n)
        CBStend->item(n - 1)->setCheckState(r.readBool(config::StendKey, config::useST(n), true) ? Qt::Checked : Qt::Unchecked);
    connect(CBStend, &QListWidget::itemChanged, this, [this] { CBStendClickCheck(); });

    // -1 marks that nothing has been programmed into the source yet.
    SetI = SetU = SetF = -1.0;
    SetAngle = -1;
    OverloadCount = 0;
    // FormClose sets this back to true before the closing frame.
    frameLink->setClosing(false);
    enableWarmUpEdits();
    OpenPort();
    TTimeLimit->start();
}

void TFMain::restorePortChoice()
{
    const RegistryIni &r = m_deps.registry;
    // Only 1 and 2 select a COM menu entry; Mcom1 is already checked by buildMenus.
    switch (r.readInteger(config::StendKey, config::ComNo, config::DefaultComNo)) {
    case 1: Mcom1->setChecked(true); break;
    case 2: MCom2->setChecked(true); break;
    default: break; // any other number leaves the menu as designed
    }
    // A port beyond the two COM ports is remembered by name.
    const QString other = r.readString(config::StendKey, config::ComPort, QString());
    if (other.isEmpty())
        return;
    // Only the other actions are searched: detected ports and the simulator, whose data holds
    // their name.
    for (QAction *a : portGroup->actions())
        if (a != Mcom1 && a != MCom2 && a->data().toString() == other) {
            a->setChecked(true);
            return;
        }
    // Not plugged in today: nothing else is opened in its place, and it stays remembered
    // until the operator chooses another port.
    if (QAction *chosen = portGroup->checkedAction())
        chosen->setChecked(false);
    m_deps.prompts.warning(ControllerTitle, QStringLiteral("Порт %1, выбранный в прошлый раз, не найден. Подключите его и "
                                                           "запустите программу снова или выберите порт в меню "
                                                           "«Сервис» → «Поледовательный порт».")
                                                .arg(other));
}

bool TFMain::storePortChoice()
{
    RegistryIni &r = m_deps.registry;
    QAction *chosen = portGroup->checkedAction();
    if (!chosen)
        return true; // the remembered port was missing and no other was chosen: it stays
    // ComNo is 1 only when Mcom1 is checked; any other port writes 2. A named port also writes
    // ComPort, while a COM port deletes ComPort so an old name is not restored. Each call comes
    // before `&& stored`, so every write is attempted even after one fails.
    bool stored = r.writeInteger(config::StendKey, config::ComNo, Mcom1->isChecked() ? 1 : 2);
    if (chosen && chosen != Mcom1 && chosen != MCom2)
        stored = r.writeString(config::StendKey, config::ComPort, chosen->data().toString()) && stored;
    else if (r.valueExists(config::StendKey, config::ComPort))
        stored = r.deleteKey(config::StendKey, config::ComPort) && stored;
    return stored;
}

QString TFMain::chosenPortName() const
{
    QAction *chosen = portGroup->checkedAction();
    // With nothing checked, the name used in messages falls back to the first COM port.
    return chosen ? chosen->data().toString() : comPortName(1);
}

void TFMain::OpenPort()
{
    if (!portGroup->checkedAction())
        return; // the remembered port is missing (said at the start); none chosen yet
    Com1->setPortName(chosenPortName());
    // The port gets one Open and up to two retries, three attempts in all; the operator is told
    // only when all of them fail.
    Com1->Purge();
    Com1->Open();
    for (int attempt = 0; attempt < 2 && !Com1->IsOpen(); ++attempt)
        Com1->Open();
    if (!Com1->IsOpen())
        m_deps.prompts.information(ControllerTitle, QStringLiteral("COM порт не доступен. Выберите другой порт\n\nПорт %1: %2")
                                                        .arg(Com1->portName(), Com1->errorString()));
}

void TFMain::Mcom1Click()
{
    // Checking here makes the choice hold even when the handler is called directly, not through
    // the menu.
    Mcom1->setChecked(true);
    OpenPort();
}

void TFMain::MCom2Click()
{
    MCom2->setChecked(true);
    OpenPort();
}

void TFMain::choosePort(QAction *item)
{
    item->setChecked(true);
    OpenPort();
}

void TFMain::portLost(const QString &reason)
{
    // The run stops at once and nothing is sent until a port is chosen again; what was read
    // from the bench no longer stands.
    qCWarning(logLink).noquote() << QStringLiteral("Порт %1 потерян: %2").arg(chosenPortName(), reason);
    // The engine stops first so nothing more is sent. Then the run is stopped and the panels are
    // cleared before the operator is told.
    engine->PortLost();
    runWindow->StopOnLinkFault();
    showSourceUnknown();
    m_deps.prompts.error(ControllerTitle,
                         QStringLiteral("Порт %1 больше не доступен (%2). Подключите его и выберите порт в меню "
                                        "«Сервис» → «Поледовательный порт».")
                             .arg(chosenPortName(), reason));
}

void TFMain::cfgStendClick()
{
    RegistryIni &r = m_deps.registry;
    // The stored counts are read before the dialog. A cancel can then restore the spin boxes, and
    // an accept can tell whether anything changed.
    const int storedStands = r.readInteger(config::StendKey, config::CountStend, config::DefaultCountStend);
    const int storedPositions = r.readInteger(config::StendKey, config::CountCH, config::DefaultCountCH);
    if (m_deps.prompts.execDialog(*sfConfigStend)) {
        const int stands = sfConfigStend->SECountStend->value();
        const int positions = sfConfigStend->SECountCh->value();
        r.writeInteger(config::StendKey, config::CountStend, stands);
        r.writeInteger(config::StendKey, config::CountCH, positions);
        r.writeInteger(config::StendKey, config::ConnectTip, sfConfigStend->connectTip());
        // Only a change of stand or position count rebuilds the list, because FillStandList
        // re-ticks every stand and StandsReset forgets which stands are present. A change of
        // connection type alone keeps both.
        if (stands != storedStands || positions != storedPositions) {
            FillStandList();
            ShowChannelColumns();
        }
    } else {
        sfConfigStend->SECountStend->setValue(storedStands);
        sfConfigStend->SECountCh->setValue(storedPositions);
        sfConfigStend->setConnectTip(r.readInteger(config::StendKey, config::ConnectTip, config::DefaultConnectTip));
    }
}

void TFMain::FillStandList()
{
    const QSignalBlocker quiet(CBStend); // filling is not the operator ticking stands
    CBStend->clear();
    for (int n = 1; n <= sfConfigStend->SECountStend->value(); ++n) {
        auto *item = new QListWidgetItem(QStringLiteral("Стенд %1").arg(n), CBStend);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // Each rebuild marks all stands absent, disables the verification menu and run actions, and
    // hides the stand grid.
    StandsReset();
}

void TFMain::StandsReset()
{
    // Every entry of Stands is cleared, not only the first countStend().
    for (TStend &s : Stands)
        s.Present = false;
    for (int n = 1; n <= countStend(); ++n)
        setStandLine(n, QString());
    MProverka->setEnabled(false);
    for (QAction *a : {AHand, AAutoRegul, AAutoMistake})
        a->setEnabled(false);
    PTable->hide();
    LTable->hide();
}

void TFMain::CBStendClickCheck()
{
    storeStandChecks();
}

bool TFMain::storeStandChecks()
{
    QList<QPair<QString, QString>> checks;
    // One key per line, useST1..useSTn, goes into a single writeStrings call. FormClose folds its
    // result into the settings warning.
    for (int n = 1; n <= CBStend->count(); ++n)
        checks.append({config::useST(n), RegistryIni::boolText(CBStend->item(n - 1)->checkState() == Qt::Checked)});
    return m_deps.registry.writeStrings(config::StendKey, checks);
}

void TFMain::ShowChannelColumns()
{
    // The stand grid's position columns are PCh1..PCh100; only the first countCH show.
    const TableDataSet *model = m_deps.dm.ADOTableStend;
    const int shown = sfConfigStend->SECountCh->value();
    // For example, with 8 positions shown, PCh1..PCh8 are visible and PCh9..PCh100 hidden. Columns
    // the table lacks are skipped, and a column is only touched when its state has to change.
    for (int i = 1; i <= MaxPositions; ++i) {
        const int column = model->column(QStringLiteral("PCh%1").arg(i));
        if (column < 0)
            continue;
        const bool hide = i > shown;
        if (DBStend->isColumnHidden(column) != hide)
            DBStend->setColumnHidden(column, hide);
    }
}

void TFMain::enableWarmUpEdits()
{
    // The four warm-up fields are editable only while the warm-up test is ticked.
    for (QLineEdit *e : {DBTimeMProg, DBTimeSProg, DBperUProg, DBPerIProg})
        e->setEnabled(CBProgon->isChecked());
}

void TFMain::N4Click()
{
    m_deps.prompts.execDialog(*sfAbout);
}

void TFMain::N5Click()
{
    // Without a form given through setDataReport, the menu entry does nothing.
    if (!m_dataReport)
        return;
    m_dataReport->load();
    m_deps.prompts.execDialog(*m_dataReport);
    // The form is stored whatever the dialog returned; only a failed store is reported.
    if (!m_dataReport->store())
        m_deps.prompts.error(QStringLiteral("Ошибка"), QStringLiteral("Данные для протокола не сохранены: ") +
                                                          m_dataReport->registry().lastError());
}

void TFMain::N8Click()
{
    m_deps.prompts.execDialog(*sfParam);
}

void TFMain::MLineMonitorClick()
{
    // The window is made once and then kept. Later calls show it and bring it to the front, which
    // per its header is when its tap is set on the link.
    if (!lineMonitor)
        lineMonitor = new TFLineMonitor(m_deps.scheduler, m_deps.prompts, *frameLink, this);
    lineMonitor->show();
    lineMonitor->raise();
    lineMonitor->activateWindow();
}

void TFMain::MLogClick()
{
    if (!logViewer) {
        // The log this program writes; without one (a window on its own) where it would be.
        const ServiceLog *log = ServiceLog::active();
        logViewer = new LogViewer(log ? log->path() : QDir::current().filePath(QStringLiteral("TK710.log")), this);
    } else {
        // An open viewer reads the log file again, so it shows lines written since it was made.
        logViewer->BRefreshClick();
    }
    logViewer->show();
    logViewer->raise();
    logViewer->activateWindow();
}

void TFMain::ABaseExecute()
{
    // The program is looked up in, and started from, the directory captured in FormCreate, not the
    // current one.
    const QString program = QDir(StartDir).filePath(baseProgramName());
    if (!QFileInfo(program).isFile()) {
        m_deps.prompts.error(ControllerTitle, QStringLiteral("Не найден файл ") + QDir::toNativeSeparators(program));
        return;
    }
    if (!QProcess::startDetached(program, {}, StartDir))
        m_deps.prompts.error(ControllerTitle, QStringLiteral("Не удалось запустить ") + QDir::toNativeSeparators(program));
}

void TFMain::M_ExitClick()
{
    close();
}

void TFMain::closeEvent(QCloseEvent *event)
{
    // The run window goes first: it stops a run, and it keeps unsaved results if asked to.
    if (runWindow->isVisible() && !runWindow->close()) {
        // If the run window refuses to close, the main window stays open and FormClose does not
        // run.
        event->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(event);
}

void TFMain::FormClose()
{
    // Guarded so that a second call, from closeEvent or directly, saves and sends nothing twice.
    if (m_formClosed)
        return;
    m_formClosed = true;
    if (lineMonitor)
        lineMonitor->close();
    if (logViewer)
        logViewer->close();
    // The link learns it is closing before the engine and the reading timer stop.
    frameLink->setClosing(true);
    engine->stop(); // the pump and both watchdogs
    TAddSendParamSource->stop();
    RegistryIni &r = m_deps.registry;
    // A settings file that could not be read was named at the start and is left alone.
    if (r.problem().isEmpty()) {
        // All three stores are attempted in turn. Any failure gives a single warning carrying the
        // registry's last error.
        bool stored = r.writeInteger(config::SensKey, config::Sens, sfParam->sens());
        stored = storePortChoice() && stored;
        stored = storeStandChecks() && stored;
        // The operator learns that the next start will not find today's settings.
        if (!stored)
            m_deps.prompts.warning(ControllerTitle, QStringLiteral("Настройки программы не сохранены: ") + r.lastError());
    }
    // Sent directly, not through the queue; the port hands it to the driver when it closes.
    frameLink->SendFrame(frames::closingFrame());
}

} // namespace bench
