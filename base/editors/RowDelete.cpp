#include "base/editors/RowDelete.h"

#include "base/data/Caption.h"
#include "base/grid/DBGrid.h"
#include "base/data/DataSet.h"
#include "common/Prompts.h"

#include <QVariantList>

namespace base {

namespace {

void walkRows(DBGrid &grid, DataSet &ds, const std::function<RowDeletion(DataSet &)> &deleteRow)
{
    const DBGrid::Selection selection = grid.selection();
    QVariantList keys;
    for (int row : grid.selectedRows())
        keys << ds.value(row, ds.keyField());
    // A new row not yet written is only dropped; the rows picked are known by then.
    const bool newRow = ds.state() == DataSet::State::Insert;
    if (newRow)
        ds.cancel();

    switch (selection) {
    case DBGrid::Selection::Rows:
        for (const QVariant &key : std::as_const(keys)) {
            const int row = ds.find(ds.keyField(), key);
            if (row < 0)
                continue; // the new row, or gone already
            if (!ds.setCurrentRow(row) || deleteRow(ds) == RowDeletion::Failed)
                return;
        }
        return;
    case DBGrid::Selection::All:
        for (int row = 0; ds.setCurrentRow(row);) {
            const RowDeletion done = deleteRow(ds);
            if (done == RowDeletion::Failed)
                return;
            if (done == RowDeletion::Kept)
                ++row;
        }
        return;
    case DBGrid::Selection::None:
        if (!newRow && ds.currentRow() >= 0)
            deleteRow(ds);
        return;
    }
}

} // namespace

DBGrid *gridOfControl(QWidget *control)
{
    for (QWidget *w = control; w; w = w->parentWidget())
        if (auto *grid = qobject_cast<DBGrid *>(w))
            return grid;
    return nullptr;
}

void deleteSelectedRows(DBGrid &grid, Prompts &prompts, const std::function<RowDeletion(DataSet &)> &deleteRow)
{
    DataSet *ds = grid.dataSet();
    if (!ds || !ds->canDelete())
        return;
    if (!prompts.question(QStringLiteral("Удаление данных"), QStringLiteral("Удалить все выделенные записи ?")))
        return;
    {
        FrozenDisplay frozen(grid);
        walkRows(grid, *ds, deleteRow);
        // What another program changed meanwhile shows too; not over an edit the walk
        // stopped at, whose refusal has been said already.
        if (ds->state() == DataSet::State::Browse && !ds->refresh() && !ds->errorText().isEmpty())
            prompts.error(BaseTitle, ds->errorText());
    }
    grid.clearRowSelection();
}

} // namespace base
