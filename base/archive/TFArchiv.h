// "Архив": what the controller stored about past verifications, three levels deep. DBTest
// lists the runs (a title click sorts them by that column), DBPosition the meters of the
// current run with their verdicts, DBResult the point results of the current meter, an
// error outside its limits in light red. Nothing can be typed; rows can be deleted, a run
// or a meter with everything stored under it. While the window is maximized the two
// protocols of the current run and meter can be made.
#pragma once

#include "base/grid/ExpertChild.h"

class QPushButton;

namespace base {

class DBGrid;
class TDM;

class TFArchiv : public ExpertChild
{
    Q_OBJECT
public:
    TFArchiv(ChildHost &frame, TDM &dm);

    DBGrid *DBTest;     ///< ADOMeasure: one row per run
    DBGrid *DBPosition; ///< ADOPosition: the meters of the current run
    DBGrid *DBResult;   ///< ADOResult: the results of the current meter
    /// The error curves of the current meter, and of every meter of its stand in the run.
    QPushButton *BMeterCurves, *BStandCurves;

    /// "Удалить запись" (Ctrl+Del) while one of the grids is the active control: after one
    /// question, the selected rows (or all rows, or the current one) in one transaction,
    /// with the meters and results stored under them. A failure is shown and deletes
    /// nothing. The grid is read again and its selection cleared.
    void DataSetDelete1Execute();

private:
    TDM &m_dm;
};

} // namespace base
