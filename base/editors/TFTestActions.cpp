// What the user does in the test editor: entering and leaving its grids and fields, delete,
// copy and paste of points.
#include "base/editors/PointClipboard.h"
#include "base/grid/ChildHost.h"
#include "base/editors/RowDelete.h"
#include "base/editors/TFTest.h"
#include "base/editors/TestRules.h"
#include "base/grid/DBGrid.h"
#include "base/grid/DBNavigator.h"
#include "base/data/EditDataSet.h"
#include "base/data/MemoryTable.h"
#include "base/data/TDM.h"

#include <QAction>
#include <QFocusEvent>

namespace base {

void TFTest::gridEntered(DBGrid *grid)
{
    ExpertChild::gridEntered(grid);
    m_inPoints = grid == DBTestPoint;
    updateClipboardActions();
}

void TFTest::gridLeft(DBGrid *grid)
{
    // A changed point is written when the user goes elsewhere; a new one waits until it is
    // complete (it is posted when its row is left).
    if (grid == DBTestPoint && m_dm.ADOTestPoint->state() == DataSet::State::Edit)
        m_dm.ADOTestPoint->post();
    ExpertChild::gridLeft(grid);
    if (grid == DBTestPoint)
        m_inPoints = false;
    updateClipboardActions();
}

bool TFTest::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // DBNumberEditEh1Enter: the navigator edits the tests.
        if (navigator())
            navigator()->bind(m_dm.ADOTest);
    } else if (event->type() == QEvent::FocusOut) {
        // DBNumberEditEh1Exit; a menu or a message over the window changes nothing.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            frame().clearCurrentGrid();
    }
    return ExpertChild::eventFilter(watched, event);
}

void TFTest::updateClipboardActions()
{
    Acopy->setEnabled(m_inPoints);
    APaste->setEnabled(m_inPoints && !m_dm.RxCopy->isEmpty());
}

void TFTest::DataSetDelete1Execute()
{
    DBGrid *grid = gridOfControl(activeControl());
    if (grid == DBTest)
        deleteSelectedRows(*grid, frame().prompts(), [this](DataSet &ds) { return m_rules->deleteTest(ds); });
    else if (grid == DBTestPoint)
        deleteSelectedRows(*grid, frame().prompts(), [this](DataSet &ds) { return m_rules->deletePoint(ds); });
}

void TFTest::AcopyExecute()
{
    if (!m_inPoints)
        return;
    copyPoints(m_dm, *DBTestPoint);
    updateClipboardActions();
}

void TFTest::APasteExecute()
{
    if (m_inPoints)
        pastePoints(m_dm);
}

} // namespace base
