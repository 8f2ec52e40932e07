// "Архив": the archived runs (DBTest), the meters of the current run (DBPosition) and the
// point results of the current meter (DBResult), for now to look at. While it is maximized
// the two protocols can be made.
#pragma once

#include "base/shell/ExpertChild.h"

namespace base {

class DBGrid;
class TDM;

class TFArchiv : public ExpertChild
{
    Q_OBJECT
public:
    TFArchiv(TFExpert &frame, TDM &dm);

    DBGrid *DBTest;     ///< ADOMeasure: one row per run
    DBGrid *DBPosition; ///< ADOPosition: the meters of the current run
    DBGrid *DBResult;   ///< ADOResult: the results of the current meter

private:
    TDM &m_dm;
};

} // namespace base
