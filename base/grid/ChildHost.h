// The main window as its MDI children see it: whom they tell which grid is current, which
// data actions make sense, where the grids' right-click menu and the help come from, and the
// prompts every box goes through. The children (editors, archive browser, query windows)
// know only this, not the main window itself.
#pragma once

#include <QPoint>
#include <QPointer>

#include <functional>

class Prompts;
class QAction;

namespace base {

class DBGrid;

/// Copy and paste of rows that a window offers in the grids' right-click menu while one of
/// its grids is the one clicked (the test points of the test editor).
struct RowClipboard
{
    QPointer<DBGrid> grid;
    QAction *copy = nullptr;  ///< "Копировать"
    QAction *paste = nullptr; ///< "Вставить", enabled only when hasRows() says so
    std::function<bool()> hasRows;
};


class ChildHost
{
public:
    /// Which of the main window's data actions are on while a child is maximized.
    struct DataActions
    {
        bool select = false;      ///< ASelect "Выбор данных из архива"
        bool groupReport = false; ///< AGReportXL "Групповой протокол в MSExcel"
        bool report = false;      ///< AReportXl "Протокол в MSExcel"
        bool operator==(const DataActions &) const = default;
    };

    virtual ~ChildHost() = default;

    virtual Prompts &prompts() const = 0;
    virtual void setCurrentGrid(DBGrid *grid) = 0;
    /// No current grid any more, when it is `grid` (any grid with nullptr: an editor's edit
    /// field was left).
    virtual void clearCurrentGrid(DBGrid *grid = nullptr) = 0;
    virtual void setDataActions(const DataActions &actions) = 0;
    /// The grids' right-click menu, prepared for `grid`, at `globalPos`.
    virtual void popupGridMenu(DBGrid *grid, const QPoint &globalPos) = 0;
    /// Shows the help page of a help context.
    virtual void showHelpContext(int helpContext) = 0;
    /// "Выбор данных из архива", which the query result's navigator offers too.
    virtual QAction *selectAction() const = 0;
    /// Copy and paste of rows for the right-click menu of one of a child's grids.
    virtual void registerRowClipboard(const RowClipboard &clipboard) = 0;
};

} // namespace base
