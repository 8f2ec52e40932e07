/*
 * Implements an MDI child that owns its grids, each paired with a kept-column count, and tells its
 * ChildHost which grid is current as grids are entered and left. Move, resize and state-change
 * events feed rememberNormalGeometry and WMWindowPosChanged. This keeps the normal-state rectangle
 * current and lets a maximized child push its data actions to the host. showRestored must come
 * after the grids are added, because it applies column widths only to grids already in m_grids.
 * While it runs, m_restoring silences both event handlers.
 */
#include "base/grid/ExpertChild.h"

#include "base/grid/DBGrid.h"
#include "base/grid/DBNavigator.h"
#include "base/grid/LayoutStore.h"

#include <QCloseEvent>
#include <QEvent>

namespace base {

namespace {
/// Size of a child that has never been laid out before, when it is not maximized.
const QRect DefaultGeometry(0, 0, 720, 480);
} // namespace

// m_normalGeometry starts at DefaultGeometry, so currentLayout has a rectangle to store even if
// the window is never shown in the normal state.
ExpertChild::ExpertChild(ChildHost &frame, const QString &name, const QString &caption, int helpContext,
                         DataActions actions)
    : m_frame(frame), m_helpContext(helpContext), m_actions(actions), m_normalGeometry(DefaultGeometry)
{
    setObjectName(name);
    setWindowTitle(caption);
    setAccessibleName(caption);
    // The children live as long as the program: closing one only puts it aside.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

ExpertChild::~ExpertChild()
{
    // Grids go after this part of the window: they must not report to it any more.
    for (DBGrid *grid : std::as_const(m_grids))
        grid->disconnect(this);
}

void ExpertChild::setBody(QWidget *body)
{
    setWidget(body);
}

DBGrid *ExpertChild::addGrid(const QString &name, DataSet *dataSet, QWidget *parent, int keptColumns)
{
    auto *grid = new DBGrid(name, dataSet, parent);
    // m_grids and m_keptColumns grow together, so index i in one matches index i in the other;
    // showRestored and currentLayout rely on this pairing.
    m_grids << grid;
    m_keptColumns << keptColumns;
    // Each lambda captures its grid so the handler knows which grid spoke; the connections have
    // this as context, so they end with the child.
    connect(grid, &DBGrid::entered, this, [this, grid] { gridEntered(grid); });
    connect(grid, &DBGrid::left, this, [this, grid] { gridLeft(grid); });
    connect(grid, &DBGrid::popupRequested, this, [this, grid](const QPoint &pos) { m_frame.popupGridMenu(grid, pos); });
    return grid;
}

void ExpertChild::setNavigator(DBNavigator *navigator)
{
    m_navigator = navigator;
    // The shortcuts are added only when a body is already set, so setBody must come before
    // setNavigator for them to work.
    if (widget())
        // Its shortcuts work anywhere in the window.
        widget()->addActions({navigator->DataSetFirst1, navigator->DataSetPrior1, navigator->DataSetNext1,
                              navigator->DataSetLast1, navigator->DataSetInsert1, navigator->DataSetDelete1,
                              navigator->DataSetPost1, navigator->DataSetCancel1});
    // Binding to the first grid's dataset gives the navigator something to act on before any grid
    // is entered.
    if (!m_grids.isEmpty())
        navigator->bind(m_grids.first()->dataSet());
}

void ExpertChild::gridEntered(DBGrid *grid)
{
    if (m_navigator)
        m_navigator->bind(grid->dataSet());
    m_frame.setCurrentGrid(grid);
}

void ExpertChild::gridLeft(DBGrid *grid)
{
    m_frame.clearCurrentGrid(grid);
}

QWidget *ExpertChild::activeControl() const
{
    return widget() ? widget()->focusWidget() : nullptr;
}

void ExpertChild::WMWindowPosChanged()
{
    // While a stored layout is being applied nothing happens here; showRestored calls this once
    // itself after clearing m_restoring.
    if (m_restoring || !isMaximized())
        return;
    m_frame.setDataActions(m_actions);
    // A cell being typed into belongs to its grid.
    for (QWidget *w = activeControl(); w && w != this; w = w->parentWidget())
        if (auto *grid = qobject_cast<DBGrid *>(w)) {
            m_frame.setCurrentGrid(grid);
            break;
        }
}

void ExpertChild::rememberNormalGeometry()
{
    // Only a visible window in no special state records its rectangle, so a maximized or minimized
    // geometry never replaces the normal one.
    if (!m_restoring && windowState() == Qt::WindowNoState && isVisible())
        m_normalGeometry = geometry();
}

void ExpertChild::moveEvent(QMoveEvent *event)
{
    QMdiSubWindow::moveEvent(event);
    rememberNormalGeometry();
    WMWindowPosChanged();
}

void ExpertChild::resizeEvent(QResizeEvent *event)
{
    QMdiSubWindow::resizeEvent(event);
    rememberNormalGeometry();
    WMWindowPosChanged();
}

void ExpertChild::changeEvent(QEvent *event)
{
    QMdiSubWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        WMWindowPosChanged();
}

void ExpertChild::closeEvent(QCloseEvent *event)
{
    // As an MDI child does: closing it minimizes it; it is there again from "Окно".
    event->ignore();
    showMinimized();
}

void ExpertChild::showRestored(const RegistryIni &registry)
{
    // Only grids with a positive kept count are listed, so load reads widths just for them and
    // only they get widths applied below.
    QMap<QString, int> counts;
    for (int i = 0; i < m_grids.size(); ++i)
        if (m_keptColumns[i] > 0)
            counts.insert(m_grids[i]->objectName(), m_keptColumns[i]);
    WindowLayout layout;
    layout.normalGeometry = DefaultGeometry;
    layout.pixelsPerInch = logicalDpiY();
    if (const auto stored = WindowLayout::load(registry, objectName(), counts))
        layout = *stored;
    QRect geometry = layout.normalGeometry;
    // Sizes measured on a screen of another resolution keep their size on this one.
    if (const int dpi = logicalDpiY(); layout.pixelsPerInch > 0 && layout.pixelsPerInch != dpi) {
        const double f = double(dpi) / layout.pixelsPerInch;
        geometry = QRect(qRound(geometry.left() * f), qRound(geometry.top() * f), qRound(geometry.width() * f),
                         qRound(geometry.height() * f));
    }

    // The flag is set before setGeometry and the show calls so that the events they raise neither
    // overwrite m_normalGeometry nor set data actions half-way.
    m_restoring = true;
    setGeometry(geometry);
    m_normalGeometry = geometry;
    for (DBGrid *grid : std::as_const(m_grids))
        if (counts.contains(grid->objectName()))
            grid->setColumnWidths(layout.columnWidths.value(grid->objectName()));
    if (!layout.activeControl.isEmpty() && widget())
        if (auto *control = widget()->findChild<QWidget *>(layout.activeControl))
            control->setFocus(Qt::OtherFocusReason);
    switch (layout.state) {
    case WindowLayout::Maximized: showMaximized(); break;
    case WindowLayout::Minimized: showMinimized(); break;
    case WindowLayout::Normal: showNormal(); break;
    }
    m_cameUpMaximized = layout.state == WindowLayout::Maximized;
    m_restoring = false;
    // This is needed because the events raised while restoring were ignored; for a maximized child
    // it sets the data actions and current grid now.
    WMWindowPosChanged();
}

WindowLayout ExpertChild::currentLayout() const
{
    WindowLayout l;
    // Outside the normal state geometry() holds the maximized or minimized rectangle, so the last
    // remembered normal one is stored instead.
    l.normalGeometry = windowState() == Qt::WindowNoState ? geometry() : m_normalGeometry;
    l.pixelsPerInch = logicalDpiY();
    l.state = isMaximized() ? WindowLayout::Maximized : isMinimized() ? WindowLayout::Minimized : WindowLayout::Normal;
    // The named control that holds the focus (a cell editor counts as its grid).
    for (QWidget *w = activeControl(); w && w != this; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
            l.activeControl = w->objectName();
            break;
        }
    for (int i = 0; i < m_grids.size(); ++i)
        if (m_keptColumns[i] > 0)
            l.columnWidths.insert(m_grids[i]->objectName(), m_grids[i]->columnWidths(m_keptColumns[i]));
    return l;
}

bool ExpertChild::storeLayout(RegistryIni &registry) const
{
    return currentLayout().store(registry, objectName());
}

} // namespace base
