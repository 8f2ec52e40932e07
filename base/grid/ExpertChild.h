// What the four MDI children of the main window have in common: a caption and a help
// context, grids that tell the main window which one is current, a record navigator that
// follows the grid entered, the data actions that make sense while the child is maximized,
// and a layout kept in the registry between runs.
//
// A child's body is a plain widget (setBody); its grids are made with addGrid, so that
// entering or leaving one, its right-click menu and its column widths are taken care of.
#pragma once

#include "base/grid/ChildHost.h"

#include <QList>
#include <QMdiSubWindow>
#include <QRect>

class RegistryIni;

namespace base {

class DataSet;
class DBGrid;
class DBNavigator;
struct WindowLayout;

class ExpertChild : public QMdiSubWindow
{
    Q_OBJECT
public:
    /// Which of the main window's data actions are on while this child is maximized.
    using DataActions = ChildHost::DataActions;

    /// `name`: the component name ("TFTip").
    ExpertChild(ChildHost &frame, const QString &name, const QString &caption, int helpContext, DataActions actions);
    ~ExpertChild() override;

    ChildHost &frame() const { return m_frame; }
    int helpContext() const { return m_helpContext; }
    DataActions dataActions() const { return m_actions; }

    /// Puts `body` in the window (it takes ownership).
    void setBody(QWidget *body);
    /// A grid named `name` over `dataSet`, child of `parent`, that reports itself to the main
    /// window; the widths of its first `keptColumns` columns are part of the layout.
    DBGrid *addGrid(const QString &name, DataSet *dataSet, QWidget *parent, int keptColumns = 0);
    const QList<DBGrid *> &grids() const { return m_grids; }
    /// The navigator the grids rebind when entered (optional).
    void setNavigator(DBNavigator *navigator);
    DBNavigator *navigator() const { return m_navigator; }

    /// The control that has or last had the focus in this window.
    QWidget *activeControl() const;

    /// Shows the window as it was left last time (maximized when nothing was stored).
    void showRestored(const RegistryIni &registry);
    /// The state it came up in at start: maximized or not.
    bool cameUpMaximized() const { return m_cameUpMaximized; }
    bool storeLayout(RegistryIni &registry) const;

protected:
    /// A grid of this window was entered: the navigator acts on its dataset and the main
    /// window's table actions on the grid. Windows that do more (enable their own actions)
    /// do it and call this.
    virtual void gridEntered(DBGrid *grid);
    /// A grid was left for another control: no current grid.
    virtual void gridLeft(DBGrid *grid);
    /// Position, size or state changed: a maximized child sets the data actions and, when
    /// its active control is a grid, makes it the current grid.
    void WMWindowPosChanged();

    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    WindowLayout currentLayout() const;
    void rememberNormalGeometry();

    ChildHost &m_frame;
    int m_helpContext;
    DataActions m_actions;
    QList<DBGrid *> m_grids;
    QList<int> m_keptColumns;
    DBNavigator *m_navigator = nullptr;
    QRect m_normalGeometry;
    bool m_cameUpMaximized = false;
    bool m_restoring = false;
};

} // namespace base
