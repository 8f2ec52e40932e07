// "Удалить запись" of the editors: one question, then the grid's rows walked as the user
// picked them, each deleted or kept by the editor's own check, then the list read again.
// The meter types editor and the test editor delete this way.
#pragma once

#include <functional>

class Prompts;
class QWidget;

namespace base {

class DataSet;
class DBGrid;

/// What became of one row.
enum class RowDeletion {
    Deleted, ///< gone; the row after it took its place
    Kept,    ///< stays (the check has said why)
    Failed,  ///< the database refused (shown); the walk ends
};

/// The grid that `control` is (or whose cell editor it is), or none.
DBGrid *gridOfControl(QWidget *control);

/// Asks "Удалить все выделенные записи ?" in the box "Удаление данных"; anything but Yes
/// changes nothing. Then walks `grid`'s rows: the rows picked one by one in the order they
/// were picked (found again by key, since deleting moves the rows after them); with all
/// rows selected the whole list from the first, each row once, a kept row followed by the
/// next; with no selection the current row. `deleteRow` checks and deletes the dataset's
/// current row. A row that cannot be reached (an edit elsewhere refused) or a failed delete
/// ends the walk. At the end the list is read again and the selection cleared.
void deleteSelectedRows(DBGrid &grid, Prompts &prompts, const std::function<RowDeletion(DataSet &)> &deleteRow);

} // namespace base
