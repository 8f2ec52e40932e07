// The test run window: its controls by component name, the four mode set-ups, the close,
// and the run context the stand reply parsing writes into. The point list and the result
// buffers are in PointList.cpp and ResultGrids.cpp, the manual entry panel in ManualEntry.cpp.
// What runs a point (AGo, the countdown, RunPoint, navigation) builds on this window and is
// not here yet.
#include "bench/run/TFTest.h"

#include "bench/data/ArchiveWriter.h"
#include "bench/data/DataSets.h"
#include "bench/data/RunVerdicts.h"
#include "bench/data/TDM.h"
#include "bench/run/KorColorStringGrid.h"
#include "bench/shell/TFMain.h"
#include "common/Prompts.h"
#include "common/Scheduler.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace bench {

namespace {

// Fixed height in px of the set-values box GBParam. BViewClick collapses the box to 0, and
// setupCommon and closeEvent set it back to this value.
constexpr int ParamHeight = 223; ///< GBParam
// Fixed height in px of the top bar Panel2, which holds every toolbar panel and the time labels.
constexpr int TopBarHeight = 52; ///< Panel2
// Default row height of GridTest only; GridView keeps the grid's own default.
constexpr int GridTestRowHeight = 45;

/// The point list's columns in the order and with the titles the operator knows.
const QList<std::pair<const char *, const char *>> PointListColumns{
    {"PNumPoint1", "№"},          {"PPersentU", "%U"},          {"PPersentI", "%I"},
    {"PInverseTok", "Инв. тока"}, {"PKM", "KM"},                {"PLC", "LC"},
    {"PTimeMEnergy", "Время, мин"}, {"PTimeSEnergy", "Время, сек"}, {"PMeasureMax", "%, max"},
    {"PMeasureMin", "%, min"},    {"PCountMeasure", "Кол. Изм."}, {"PStopPoint", "Параметры"},
    {"PMode", "Режим"}};

/// The point list as the grid shows it: read-only, coded values as their texts,
/// and the "%I" cell light red when the point's current exceeds the meter type's Imax.
class PointListView final : public QIdentityProxyModel
{
public:
    // The proxy keeps a reference to the data module, so the module must outlive it. m_names stays
    // empty until the first modelReset; setSourceModel on an identity proxy emits one, so the
    // names are filled before the grid lays out its columns.
    PointListView(TDM &dm, QObject *parent) : QIdentityProxyModel(parent), m_dm(dm)
    {
        // Before any view hears of the new columns.
        connect(this, &QAbstractItemModel::modelReset, this, &PointListView::nameColumns);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Columns missing from PointListColumns get an empty name, match none of the cases below,
        // and fall through to the source.
        const QString field = fieldName(index.column());
        if (role == Qt::DisplayRole) {
            // The raw code is read in the edit role so the mapping sees the stored number, not a
            // formatted text.
            const QVariant v = QIdentityProxyModel::data(index, Qt::EditRole);
            if (field == QLatin1String("PMode"))
                return codeText(v, {"п", "ч", "с", "с/у(1)", "с/у(2)", "прог"});
            if (field == QLatin1String("PStopPoint"))
                return codeText(v, {"Без останова", "С остановом", "Останов с выкл"});
            if (field == QLatin1String("PLC"))
                return codeText(v, {"*", "L", "C"});
        }
        // Both colour roles are answered here. The text is forced to black so it stays readable on
        // the light red background.
        if (field == QLatin1String("PPersentI") && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
            if (role == Qt::ForegroundRole)
                return QColor(Qt::black);
            // The point's absolute current PI is read from the buffer row, not the shown
            // percentage. It is compared with PImax of the current record of ADOTipStend1.
            // Example: PI 12 against PImax 10 turns the cell light red; PI 10 leaves it white.
            const double current = m_dm.ADOTestBuf->value(index.row(), QStringLiteral("PI")).toDouble();
            const double imax = m_dm.ADOTipStend1->currentValue(QStringLiteral("PImax")).toDouble();
            return current > imax ? CellLightRed : CellWhite;
        }
        return QIdentityProxyModel::data(index, role);
    }

    // Editing and checking are removed for every cell, so the grid never opens an editor, whatever
    // the source allows.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QIdentityProxyModel::flags(index) & ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    }

    // Every write through the view is refused, so the point list can only change through the
    // buffer itself.
    bool setData(const QModelIndex &, const QVariant &, int) override { return false; }

    // Horizontal display titles come from PointListColumns by field name. Vertical headers, other
    // roles and unlisted columns keep the source's header.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            const QString field = fieldName(section);
            for (const auto &[name, title] : PointListColumns)
                if (field == QLatin1String(name))
                    return QString::fromUtf8(title);
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    // Rebuilds the map from buffer column to field name on each reset. A listed field the buffer
    // does not have (column below 0) is left out, so it gets no title and no code text.
    void nameColumns()
    {
        m_names.clear();
        for (const auto &[name, title] : PointListColumns)
            if (const int c = m_dm.ADOTestBuf->column(QString::fromLatin1(name)); c >= 0)
                m_names.insert(c, QString::fromLatin1(name));
    }

    // Returns an empty string for a column not in the map, which none of the field comparisons
    // match.
    QString fieldName(int column) const { return m_names.value(column); }

    // A null code gives an empty variant. A code within the list gives its text. Any other code,
    // including a negative one, gives its number as text. Example: {"*", "L", "C"} with 2 gives
    // "C", and with -1 gives "-1".
    static QVariant codeText(const QVariant &code, std::initializer_list<const char *> texts)
    {
        if (code.isNull())
            return {};
        const int c = code.toInt();
        if (c >= 0 && c < int(texts.size()))
            return QString::fromUtf8(*(texts.begin() + c));
        return QString::number(c);
    }

    TDM &m_dm;
    QHash<int, QString> m_names; ///< the shown columns' field names by column
};

// A frame that paints its own palette background. The object name lets the window's panels be
// found by the component names the header lists.
QWidget *panel(QWidget *parent, const QString &name)
{
    auto *w = new QFrame(parent);
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    return w;
}

/// A button that shows only its glyph; `caption` (or its action's text) is its tooltip and
/// the name a screen reader or a test driver finds it by.
QToolButton *glyphButton(QWidget *parent, const QString &name, QAction *a, QStyle::StandardPixmap glyph,
                         const QString &caption = {})
{
    // The button's fixed size and icon size are set last. They apply whether or not an action
    // drives the button.
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    // With an action, the icon goes on the action and the action becomes the button's default
    // action. The action's enabled state and trigger then drive the button.
    if (a) {
        a->setIcon(parent->style()->standardIcon(glyph));
        b->setDefaultAction(a);
    } else {
        b->setIcon(parent->style()->standardIcon(glyph));
    }
    // A non-empty caption wins over the action's text. With no action and no caption, the tooltip
    // and accessible name are empty.
    const QString text = caption.isEmpty() && a ? a->text() : caption;
    b->setToolTip(text);
    b->setAccessibleName(text);
    b->setFixedSize(50, 50);
    b->setIconSize(QSize(32, 32));
    return b;
}

// Shows a set value the operator must not edit, narrowed to 110 px so the form stays compact.
QLineEdit *readOnlyEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setMaximumWidth(110);
    return e;
}

} // namespace

// GridTest and GridView are null until buildLayout creates them. ScreenWidth starts at 1024 and
// stays there when the window has no screen.
TFTest::TFTest(TFMain &main, TDM &dm, Prompts &prompts, Scheduler &scheduler, QWidget *parent)
    : QWidget(parent, Qt::Window), ScreenWidth(1024), TTime(scheduler.createTimer(this)),
      GlobalTime(scheduler.createTimer(this)), GridTest(nullptr), GridView(nullptr), m_main(main), m_dm(dm),
      m_prompts(prompts), m_scheduler(scheduler)
{
    // The object name is set before any child exists, so lookups by component name start from this
    // window.
    setObjectName(QStringLiteral("TFTest"));
    // A single border and only the system menu; the window fills the screen's work area.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // screen() can be null. In that case the window keeps the fallback width in ScreenWidth and
    // only gets a fixed starting size.
    if (const QScreen *s = screen()) {
        ScreenWidth = s->availableGeometry().width();
        setGeometry(s->availableGeometry());
    } else {
        resize(809, 585);
    }
    // Both timers tick once a second, but nothing here starts them. closeEvent stops them.
    TTime->setInterval(1000);
    GlobalTime->setInterval(1000);

    // The build order is required. buildActions must come before buildLayout, whose glyph buttons
    // take AGo, AStop and the navigation actions. bindPointList needs the DBGrid that buildLayout
    // creates.
    buildActions();
    buildLayout();
    bindPointList();
    connectRunControl();
    connectResultActions();
}

TFTest::~TFTest()
{
    qDeleteAll(m_handWatches);
}

void TFTest::buildActions()
{
    // Each action gets its caption as both text and tooltip. It gets its component name as object
    // name, so it can be found by that name.
    auto action = [this](const char *name, const char *caption, bool enabled) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromUtf8(caption));
        a->setEnabled(enabled);
        return a;
    };
    // Start states; the navigation follows the mode set-up (all disable it).
    // Their handlers come with the run engine.
    AGo = action("AGo", "Начать/Продолжить тест", true);
    AStop = action("AStop", "Закончить тест", false);
    ANext = action("ANext", "Следующая точка", false);
    APrior = action("APrior", "Предыдущая точка", false);
    ASelect = action("ASelect", "Выбор точки", false);
    ASbrosCH = action("ASbrosCH", "Сброс показаний счетчика", true);
    ASbrosStend = action("ASbrosStend", "Сброс показаний всех счетчиков", true);
    ADateinBase = action("ADateinBase", "Сохранить результаты поверки в базу данных", true);

    // The two reset actions are grouped in the PMSbros menu. PMFit holds two plain actions created
    // by the menu itself, which owns them.
    PMSbros = new QMenu(this);
    PMSbros->setObjectName(QStringLiteral("PMSbros"));
    PMSbros->addAction(ASbrosCH);
    PMSbros->addAction(ASbrosStend);
    PMFit = new QMenu(this);
    PMFit->setObjectName(QStringLiteral("PMFit"));
    NFit = PMFit->addAction(QStringLiteral("Годен"));
    NFit->setObjectName(QStringLiteral("NFit"));
    NNotFit = PMFit->addAction(QStringLiteral("Не годен"));
    NNotFit->setObjectName(QStringLiteral("NNotFit"));
}

// Four blocks are built in order: the top bar of toolbar panels, the result grids, the set-values
// box and the status bar. They are then stacked into the window's vertical layout.
void TFTest::buildLayout()
{
    // ---- Top bar ----
    Panel2 = panel(this, QStringLiteral("Panel2"));
    Panel2->setFixedHeight(TopBarHeight);
    auto *top = new QHBoxLayout(Panel2);
    top->setContentsMargins(0, 1, 0, 1);
    top->setSpacing(2);

    PBase = panel(Panel2, QStringLiteral("PBase"));
    auto *base = new QHBoxLayout(PBase);
    base->setContentsMargins(0, 0, 0, 0);
    base->addWidget(glyphButton(PBase, QStringLiteral("TBAGo"), AGo, QStyle::SP_MediaPlay));
    base->addWidget(glyphButton(PBase, QStringLiteral("TBAStop"), AStop, QStyle::SP_MediaStop));
    // BExit has no action. Its click calls close(), so it passes through closeEvent and can be
    // refused there.
    BExit = glyphButton(PBase, QStringLiteral("abcToolbarButton2"), nullptr, QStyle::SP_DialogCloseButton,
                          QStringLiteral("Выход"));
    connect(BExit, &QToolButton::clicked, this, &QWidget::close);
    base->addWidget(BExit);

    PNavigator = panel(Panel2, QStringLiteral("PNavigator"));
    auto *nav = new QHBoxLayout(PNavigator);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->addWidget(glyphButton(PNavigator, QStringLiteral("TBAPrior"), APrior, QStyle::SP_ArrowLeft));
    nav->addWidget(glyphButton(PNavigator, QStringLiteral("TBASelect"), ASelect, QStyle::SP_FileDialogListView));
    nav->addWidget(glyphButton(PNavigator, QStringLiteral("TBANext"), ANext, QStyle::SP_ArrowRight));

    PNumber = panel(Panel2, QStringLiteral("PNumber"));
    // BNumber is created without an action, and nothing is connected to it here.
    BNumber = glyphButton(PNumber, QStringLiteral("abcToolbarButton7"), nullptr, QStyle::SP_FileDialogContentsView,
                          QStringLiteral("Номера поверяемых счетчиков"));
    (new QHBoxLayout(PNumber))->addWidget(BNumber);
    // This is the layout created on the line above; its margins are cleared to match the other
    // panels.
    PNumber->layout()->setContentsMargins(0, 0, 0, 0);

    PReport = panel(Panel2, QStringLiteral("PReport"));
    auto *report = new QHBoxLayout(PReport);
    report->setContentsMargins(0, 0, 0, 0);
    report->addWidget(glyphButton(PReport, QStringLiteral("TBADateinBase"), ADateinBase, QStyle::SP_DialogSaveButton));
    // BReport starts enabled. setupAutomatic disables it, and no click handler is connected here.
    BReport = glyphButton(PReport, QStringLiteral("BReport"), nullptr, QStyle::SP_FileIcon,
                          QStringLiteral("Групповой протокол в MSExcel"));
    report->addWidget(BReport);

    PView = panel(Panel2, QStringLiteral("PView"));
    BView = glyphButton(PView, QStringLiteral("BView"), nullptr, QStyle::SP_FileDialogDetailedView,
                          QStringLiteral("Режим посмотра результатов"));
    // The button is checkable, and clicked is emitted after the toggle. BViewClick therefore reads
    // the new checked state.
    BView->setCheckable(true);
    connect(BView, &QToolButton::clicked, this, &TFTest::BViewClick);
    BCurves = glyphButton(PView, QStringLiteral("BCurves"), nullptr, QStyle::SP_FileDialogInfoView,
                          QStringLiteral("Кривые погрешности"));
    // Checkable like BView, so BCurvesClick sees the state after the click.
    BCurves->setCheckable(true);
    connect(BCurves, &QToolButton::clicked, this, &TFTest::BCurvesClick);
    auto *viewButtons = new QHBoxLayout(PView);
    viewButtons->addWidget(BView);
    viewButtons->addWidget(BCurves);
    PView->layout()->setContentsMargins(0, 0, 0, 0);

    // POK with its "Далее" button starts hidden, and setupAutomatic hides it again.
    POK = panel(Panel2, QStringLiteral("POK"));
    BOK = new QPushButton(QStringLiteral("Далее"), POK);
    BOK->setObjectName(QStringLiteral("BOK"));
    (new QHBoxLayout(POK))->addWidget(BOK);
    POK->hide();

    Panel7 = panel(Panel2, QStringLiteral("Panel7"));
    auto *right = new QHBoxLayout(Panel7);
    right->setContentsMargins(0, 0, 0, 0);
    PTimeLimit = panel(Panel7, QStringLiteral("PTimeLimit"));
    auto *limit = new QHBoxLayout(PTimeLimit);
    auto *limitTitle = new QLabel(QStringLiteral("Ресурс непрерывной работы  "), PTimeLimit);
    limitTitle->setObjectName(QStringLiteral("PTimeLimitCaption"));
    // Starting text of the remaining resource, shown bold in maroon.
    LTimeLimit = new QLabel(QStringLiteral("100 %"), PTimeLimit);
    LTimeLimit->setObjectName(QStringLiteral("LTimeLimit"));
    QFont bold = LTimeLimit->font();
    bold.setBold(true);
    LTimeLimit->setFont(bold);
    LTimeLimit->setStyleSheet(QStringLiteral("color: maroon;"));
    limit->addWidget(limitTitle);
    limit->addWidget(LTimeLimit);
    PTime = panel(Panel7, QStringLiteral("PTime"));
    auto *time = new QHBoxLayout(PTime);
    // LTime starts as "0:00 " with a trailing space. closeEvent resets it to "0:00" without the
    // space.
    LTime = new QLabel(QStringLiteral("0:00 "), PTime);
    LTime->setObjectName(QStringLiteral("LTime"));
    LTime->setToolTip(QStringLiteral("Общее время теста"));
    LTimeDec = new QLabel(QStringLiteral("0:00"), PTime);
    LTimeDec->setObjectName(QStringLiteral("LTimeDec"));
    LTimeDec->setToolTip(QStringLiteral("Время теста"));
    LTimeDec->setStyleSheet(QStringLiteral("color: green;"));
    QFont timeFont = LTime->font();
    // One font, 20 px bold, is shared by the elapsed time and the point's time left.
    timeFont.setPixelSize(20);
    timeFont.setBold(true);
    LTime->setFont(timeFont);
    LTimeDec->setFont(timeFont);
    time->addWidget(LTime);
    time->addWidget(LTimeDec);
    right->addWidget(PTimeLimit);
    right->addWidget(PTime);

    // Left to right: base, navigator, numbers, report, view, OK. The stretch then pushes Panel7
    // with the time labels to the right edge.
    for (QWidget *w : {PBase, PNavigator, PNumber, PReport, PView, POK})
        top->addWidget(w);
    top->addStretch(1);
    top->addWidget(Panel7);

    // ---- The two result grids, one shown ----
    PTable = panel(this, QStringLiteral("PTable"));
    auto *table = new QVBoxLayout(PTable);
    table->setContentsMargins(0, 0, 0, 0);
    // Both grids are children of PTable, and only one is meant to be visible at a time.
    GridTest = new TKorColorStringGrid(PTable);
    GridTest->setObjectName(QStringLiteral("GridTest"));
    GridTest->setDefaultRowHeight(GridTestRowHeight);
    GridView = new TKorColorStringGrid(PTable);
    GridView->setObjectName(QStringLiteral("GridView"));
    // Both grids get the same standard header sets and are stacked in PTable's layout.
    for (TKorColorStringGrid *g : {GridTest, GridView}) {
        setStandardHeaderSets(*g);
        table->addWidget(g);
    }
    // GridView starts hidden; BViewClick and the automatic set-up switch the two grids.
    GridView->hide();
    // The curve panel reads this run through the callbacks of curvesSource. Its stretch of 1 lets
    // it take the free height in PTable once BCurves shows it.
    Curves = new RunCurves(curvesSource(), PTable);
    table->addWidget(Curves, 1);
    Curves->hide();

    // ---- Set values ----
    GBParam = new QGroupBox(QStringLiteral("Задаваемые параметры"), this);
    GBParam->setObjectName(QStringLiteral("GBParam"));
    GBParam->setFixedHeight(ParamHeight);
    auto *param = new QVBoxLayout(GBParam);
    param->setContentsMargins(2, 2, 2, 2);

    PMistake = panel(GBParam, QStringLiteral("PMistake"));
    auto *mistake = new QHBoxLayout(PMistake);
    mistake->setContentsMargins(0, 0, 0, 0);
    // Only whole rows can be selected, one at a time, and no cell can be edited. The proxy refuses
    // edits as well.
    DBGrid = new QTableView(PMistake);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->verticalHeader()->hide();
    DBGrid->horizontalHeader()->setHighlightSections(false);
    mistake->addWidget(DBGrid, 1);

    // The current point's set values are shown in read-only fields beside the point list.
    // showCurrentPoint keeps them current.
    PParam = panel(PMistake, QStringLiteral("PParam"));
    auto *values = new QFormLayout(PParam);
    DBVoltM = readOnlyEdit(PParam, QStringLiteral("DBVoltM"));
    DBTokM = readOnlyEdit(PParam, QStringLiteral("DBTokM"));
    DBAngleM = readOnlyEdit(PParam, QStringLiteral("DBAngleM"));
    values->addRow(QStringLiteral("Заданное напряжение"), DBVoltM);
    values->addRow(QStringLiteral("Заданный ток"), DBTokM);
    values->addRow(QStringLiteral("Заданный угол"), DBAngleM);
    // LEnergy starts with no text; nothing here sets it.
    auto *energy = new QGroupBox(QStringLiteral("Выданная энергия"), PParam);
    energy->setObjectName(QStringLiteral("GBEnergy"));
    auto *energyRow = new QHBoxLayout(energy);
    energyRow->addWidget(new QLabel(QStringLiteral("E, Вт*ч"), energy));
    LEnergy = new QLabel(energy);
    LEnergy->setObjectName(QStringLiteral("LEnergy"));
    energyRow->addWidget(LEnergy, 1);
    values->addRow(energy);
    mistake->addWidget(PParam);

    // PHand and PMistake share GBParam, and showBottomPanel shows only one of them. PHand starts
    // hidden.
    PHand = panel(GBParam, QStringLiteral("PHand"));
    PHand->hide();
    buildManualEntry();
    param->addWidget(PMistake);
    param->addWidget(PHand);

    // ---- Status bar: mirrors of the main window's source panels ----
    Panel3 = panel(this, QStringLiteral("Panel3"));
    auto *status = new QHBoxLayout(Panel3);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(2);
    // The status labels are copied into members so sourcePanels can hand the same six labels to
    // the main window.
    PSource = makeStatusPanel(Panel3, QStringLiteral("PSource"), QStringLiteral("Источник включен"));
    const SourcePanels source = makeSourcePanels(Panel3);
    PVoltage = source.PVoltage;
    PPower = source.PPower;
    PTok = source.PTok;
    PFreg = source.PFreg;
    PKm = source.PKm;
    PLimitcurrent = source.PLimitcurrent;
    // The stand caption takes a stretch of 1 and fills the rest of the status bar.
    PStend = makeStendCaption(Panel3);
    for (QLabel *p : {PSource, PVoltage, PPower, PTok, PFreg, PKm, PLimitcurrent})
        status->addWidget(p);
    status->addWidget(PStend, 1);

    // PTable has a stretch of 1 and takes the height left over by the fixed-height bars and
    // GBParam.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel2);
    layout->addWidget(PTable, 1);
    layout->addWidget(GBParam);
    // Source control shows no table: the free height goes here, and the status bar stays
    // one line at the bottom.
    layout->addStretch(0);
    layout->addWidget(Panel3);
    // The status bar never grows vertically, so extra height goes to the stretch above it.
    Panel3->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// ---- The point list grid and the current point -----------------------------------------------

void TFTest::bindPointList()
{
    // The proxy is created and given the buffer as source before DBGrid gets it.
    auto *view = new PointListView(m_dm, this);
    // setSourceModel resets the proxy. nameColumns runs on that reset, but layoutPointList is
    // connected only afterwards, so the first layout is done explicitly at the end.
    view->setSourceModel(m_dm.ADOTestBuf);
    DBGrid->setModel(view);
    // The header forgets hidden and moved columns on every re-read: lay them out again.
    connect(view, &QAbstractItemModel::modelReset, this, &TFTest::layoutPointList);
    // Any cell change in the buffer refreshes the set-value fields of the current point.
    connect(view, &QAbstractItemModel::dataChanged, this, &TFTest::showCurrentPoint);
    // The grid moves the buffer only when their rows differ. followPointListRow moves the grid
    // only when they differ too, so each move stops after one round trip.
    connect(DBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && current.row() != m_dm.ADOTestBuf->currentRow())
                    m_dm.ADOTestBuf->setCurrentRow(current.row());
            });
    // A row change made in the buffer, for example by navigation, moves the grid's selection.
    connect(m_dm.ADOTestBuf, &TableDataSet::currentRowChanged, this, &TFTest::followPointListRow);
    // Needed because the modelReset from setSourceModel came before the connection above.
    layoutPointList();
}

void TFTest::layoutPointList()
{
    QHeaderView *header = DBGrid->horizontalHeader();
    const TableDataSet *buf = m_dm.ADOTestBuf;
    const int columns = DBGrid->model()->columnCount();
    // With no columns, such as an unopened buffer, there is nothing to hide, move or size.
    if (columns == 0)
        return;
    // shown holds, in PointListColumns order, the buffer column of each listed field, or -1 when
    // the buffer lacks it.
    QList<int> shown;
    for (const auto &[name, title] : PointListColumns)
        shown << buf->column(QString::fromLatin1(name));
    // Any column not in shown is hidden. The -1 entries match no column, so they hide nothing.
    for (int c = 0; c < columns; ++c)
        DBGrid->setColumnHidden(c, !shown.contains(c));
    // Each listed column is moved to the visual position of its list index. Example: if PPersentU
    // is buffer column 5, it becomes visual section 1, right after the number.
    for (int i = 0; i < shown.size(); ++i)
        if (shown[i] >= 0)
            header->moveSection(header->visualIndex(shown[i]), i);
    // Only shown columns are sized to their contents; hidden ones keep their width.
    for (int c : shown)
        if (c >= 0)
            DBGrid->resizeColumnToContents(c);
    // A reset clears the grid's current index, so the buffer's current row is selected again.
    followPointListRow(buf->currentRow());
}

void TFTest::followPointListRow(int row)
{
    const QAbstractItemModel *view = DBGrid->model();
    // A row outside the view, such as -1 on an empty buffer, leaves the selection alone. A row the
    // grid already shows is not set again.
    if (row >= 0 && row < view->rowCount() && DBGrid->currentIndex().row() != row) {
        // The current cell goes in the point number column, or in column 0 when the buffer has no
        // PNumPoint1.
        const int column = m_dm.ADOTestBuf->column(QStringLiteral("PNumPoint1"));
        DBGrid->setCurrentIndex(view->index(row, std::max(column, 0)));
    }
    // The set values are refreshed even when the selection did not move.
    showCurrentPoint();
}

void TFTest::showCurrentPoint()
{
    const TableDataSet *buf = m_dm.ADOTestBuf;
    // A null field gives an empty text. Otherwise the value gets the given number of decimals.
    // Example: PU 220 shows "220.0", PI 2.5 shows "2.500", and PAngle 60.4 shows "60".
    auto text = [buf](const char *field, int decimals) {
        const QVariant v = buf->currentValue(QString::fromLatin1(field));
        return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', decimals);
    };
    DBVoltM->setText(text("PU", 1));
    DBTokM->setText(text("PI", 3));
    DBAngleM->setText(text("PAngle", 0));
}

// ---- Mode set-ups ----------------------------------------------------------------------------

void TFTest::setupCommon(const QString &caption)
{
    // Restores the box BViewClick may have collapsed. Every mode starts with navigation disabled.
    GBParam->setFixedHeight(ParamHeight);
    ASelect->setEnabled(false);
    APrior->setEnabled(false);
    ANext->setEnabled(false);
    setWindowTitle(caption);
}

// The time labels and the result grids share one flag, so a mode without time also hides the
// table.
void TFTest::showPanels(bool time, bool view, bool navigator, bool number, bool report)
{
    PTime->setVisible(time);
    PTable->setVisible(time);
    PView->setVisible(view);
    PNavigator->setVisible(navigator);
    PNumber->setVisible(number);
    PReport->setVisible(report);
}

// Passing any other widget hides both bottom panels.
void TFTest::showBottomPanel(QWidget *shown)
{
    PMistake->setVisible(shown == PMistake);
    PHand->setVisible(shown == PHand);
}

// The steps that need the run engine (timers, action states beyond the start states) come
// with it.
void TFTest::SetupVerification()
{
    // PNumber stands right after PBase, where the hidden navigator would be.
    setupAutomatic(QStringLiteral("Поверка"), false, true);
}

void TFTest::SetupAdjustment()
{
    // Adjustment shows the navigator and hides PNumber, the reverse of verification.
    setupAutomatic(QStringLiteral("Регулировка"), true, false);
}

// Shared by verification and adjustment. It shows the panels, resets the view toggle and report
// controls, fills the point buffer, sizes Results from it, and then clears all results.
void TFTest::setupAutomatic(const QString &caption, bool navigator, bool numbers)
{
    setupCommon(caption);
    showPanels(true, true, navigator, numbers, true);
    // setChecked does not emit clicked, so BViewClick is not called. The grids are switched
    // explicitly below.
    BView->setEnabled(true);
    BView->setChecked(false);
    // Report and save stay disabled when a mode starts.
    BReport->setEnabled(false);
    ADateinBase->setEnabled(false);
    POK->hide();
    showBottomPanel(PMistake);
    GridTest->show();
    GridView->hide();
    // The buffer must be filled first, because the size of Results below depends on its row count.
    FillTestBuf();
    // One entry more than the rows. Example: 12 points give 13 empty PointResults. The curves'
    // mean callback checks its index against this size.
    m_main.Results.assign(std::size_t(m_dm.ADOTestBuf->rowCount()) + 1, PointResults{});
    // Runs after the resize, so it works on the new Results.
    ResetAllResults();
}

// Shows the manual entry panel with its time and error groups. The grids are set like the
// automatic modes, but the buffer is not refilled.
void TFTest::SetupManual()
{
    setupCommon(QStringLiteral("Ручная проверка"));
    showPanels(true, false, false, false, false);
    showBottomPanel(PHand);
    GBTime->show();
    GBMistake->show();
    GridTest->show();
    GridView->hide();
    // The point list and the size of Results are kept.
    ResetAllResults();
}

// Hides the table and the time by passing false to showPanels, and hides the time and error groups
// of the manual panel. Grids, buffer and results are left as they are.
void TFTest::SetupSourceControl()
{
    setupCommon(QStringLiteral("Управление источником"));
    showPanels(false, false, false, false, false);
    showBottomPanel(PHand);
    GBTime->hide();
    GBMistake->hide();
}

// Shows the curve panel while BCurves is down.
void TFTest::BCurvesClick()
{
    Curves->setVisible(BCurves->isChecked());
}

// Each callback captures this and reads the run's state when called, so the panel always sees
// current data.
RunCurves::Source TFTest::curvesSource() const
{
    RunCurves::Source source;
    // Stand numbers in GridTest row order, rows 1 to presentStands, taken from RowStand.
    source.stands = [this] {
        QList<int> stands;
        for (int r = 1; r <= presentStands(); ++r)
            stands << RowStand[std::size_t(r)];
        return stands;
    };
    // Positions 1 up to the smaller of countCH and MaxPositions whose Channel flag is set on the
    // stand.
    source.positions = [this](int stand) {
        QList<int> positions;
        const TStend &s = m_main.Stands[std::size_t(stand)];
        for (int p = 1; p <= m_main.countCH() && p <= MaxPositions; ++p)
            if (s.Channel[std::size_t(p)])
                positions << p;
        return positions;
    };
    source.points = [this] {
        QList<std::pair<int, charts::CurvePoint>> points;
        const TableDataSet &buf = *m_dm.ADOTestBuf;
        for (int row = 0; row < buf.rowCount(); ++row) {
            if (buf.value(row, QStringLiteral("PMode")).toInt() != judge::ErrorPoint)
                continue;
            const QString factor = archive::powerFactorText(buf.value(row, QStringLiteral("PKM")).toDouble(),
                                                            buf.value(row, QStringLiteral("PLC")).toInt());
            points.append({buf.value(row, QStringLiteral("PNumPoint1")).toInt(),
                           charts::CurvePoint{charts::pointLabel(buf.value(row, QStringLiteral("PPersentI")).toDouble(), factor),
                                              buf.value(row, QStringLiteral("PMeasureMin")).toDouble(),
                                              buf.value(row, QStringLiteral("PMeasureMax")).toDouble()}});
        }
        return points;
    };
    // A point number outside Results gives no value, so the curve shows a gap instead of reading
    // out of range.
    source.mean = [this](int stand, int number, int position) -> std::optional<double> {
        if (number < 0 || std::size_t(number) >= m_main.Results.size())
            return std::nullopt;
        return judge::mean(m_main.Results[std::size_t(number)][std::size_t(stand)], position);
    };
    return source;
}

// Down shows GridView and collapses GBParam to 0. Up shows GridTest with the box at ParamHeight.
// Focus follows the grid that is shown.
void TFTest::BViewClick()
{
    const bool down = BView->isChecked();
    GridTest->setVisible(!down);
    GridView->setVisible(down);
    GBParam->setFixedHeight(down ? 0 : ParamHeight);
    (down ? GridView : GridTest)->setFocus();
}

// The same six labels makeSourcePanels created, in its order.
SourcePanels TFTest::sourcePanels() const
{
    return {PVoltage, PPower, PTok, PFreg, PKm, PLimitcurrent};
}

// ---- The run context of the stand reply parsing ---------------------------------------------

bool TFTest::hasPoints() const
{
    // False for a closed buffer or an empty one.
    return m_dm.ADOTestBuf->isOpen() && m_dm.ADOTestBuf->rowCount() > 0;
}

// With no current row the result is a default CurrentPoint. Otherwise the fields come from the
// current buffer record, and a null value converts to 0.
CurrentPoint TFTest::currentPoint() const
{
    const TableDataSet *buf = m_dm.ADOTestBuf;
    if (buf->currentRow() < 0)
        return {};
    CurrentPoint p;
    p.number = buf->currentValue(QStringLiteral("PNumPoint1")).toInt();
    p.kind = buf->currentValue(QStringLiteral("PMode")).toInt();
    p.measureMin = buf->currentValue(QStringLiteral("PMeasureMin")).toDouble();
    p.measureMax = buf->currentValue(QStringLiteral("PMeasureMax")).toDouble();
    p.countMeasure = buf->currentValue(QStringLiteral("PCountMeasure")).toInt();
    return p;
}

// True only while the point's countdown timer runs.
bool TFTest::measuring() const { return TTime->isActive(); }

// Stand numbers outside 1 to MaxStands give 0, the same as a stand that is absent.
int TFTest::standRow(int stand) const
{
    return stand >= 1 && stand <= MaxStands ? StandRow[std::size_t(stand)] : 0;
}

// Point numbers outside PointHasData are ignored.
void TFTest::setPointHasData(int point)
{
    if (point >= 0 && std::size_t(point) < PointHasData.size())
        PointHasData[std::size_t(point)] = 1;
}

namespace {
// Text is always written. The colour changes only when one is given, otherwise the cell keeps its
// colour.
void writeCell(TKorColorStringGrid &grid, int col, int row, const QString &text, std::optional<QColor> colour)
{
    if (col < 0 || row < 0 || col >= grid.ColCount() || row >= grid.RowCount())
        return; // a cell the layout does not have
    TKorCellProperties &cell = grid.CellProps(col, row);
    cell.setCellText(text);
    if (colour)
        cell.setColor(*colour);
}
} // namespace

// Writes into GridTest, where rows are present stands and columns are positions.
void TFTest::setTestCell(int col, int row, const QString &text, std::optional<QColor> colour)
{
    writeCell(*GridTest, col, row, text, colour);
}

// Writes into GridView. While the curves are visible, it also tells them which stand and position
// the reading belongs to.
void TFTest::setViewCell(int col, int row, const QString &text, std::optional<QColor> colour)
{
    writeCell(*GridView, col, row, text, colour);
    // GridView's columns go stand row by stand row, countCH positions each.
    const int positions = m_main.countCH();
    // Column 0 is skipped, and so is a count of 0 positions, which would divide by zero.
    if (Curves->isVisible() && positions > 0 && col >= 1) {
        // Example with countCH 8: column 10 gives stand row (9 / 8) + 1 = 2 and position 9 % 8 + 1
        // = 2.
        const int standRow = (col - 1) / positions + 1;
        // A column beyond the present stands' rows updates no curve.
        if (standRow <= presentStands())
            Curves->readingChanged(RowStand[std::size_t(standRow)], (col - 1) % positions + 1);
    }
}

// The tolerance of manual check as typed in the manual entry panel.
double TFTest::toleranceMin() const { return DBDopMin->text().toDouble(); }
double TFTest::toleranceMax() const { return DBDop->text().toDouble(); }

// Only stores the count; nothing here updates the time label.
void TFTest::setRemaining(int seconds) { Remaining = seconds; }


// ---- Closing ---------------------------------------------------------------------------------

void TFTest::closeEvent(QCloseEvent *event)
{
    // A refusal keeps the window open with nothing stopped or posted.
    if (!mayDiscardResults()) {
        event->ignore(); // the operator saves first
        return;
    }
    // FormClose: the run stops and the source is switched off.
    LTime->setText(QStringLiteral("0:00"));
    // Both timers stop before the stop action runs, so neither ticks during the shutdown.
    TTime->stop();
    GlobalTime->stop();
    // AHandPost: the manual entry record is posted.
    if (const QString e = m_dm.ADOHand->post(); !e.isEmpty())
        qWarning("manual entry record not saved: %s", qPrintable(e));
    // Runs after the manual record is posted, even when posting reported an error.
    AStopExecute();
    // Tells the main window that no test mode is active.
    m_main.Mode = 0;
    // The next opening starts with the set-values box shown, even if BView collapsed it.
    GBParam->setFixedHeight(ParamHeight);
    // The base handler accepts the event and the window closes.
    QWidget::closeEvent(event);
}

} // namespace bench
