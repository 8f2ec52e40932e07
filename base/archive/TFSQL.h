// "Данные из архива": the result of the query builder in DBSQL. While it is maximized the
// query builder can be opened.
#pragma once

#include "base/shell/ExpertChild.h"

namespace base {

class DBGrid;
class TDM;

class TFSQL : public ExpertChild
{
    Q_OBJECT
public:
    TFSQL(TFExpert &frame, TDM &dm);

    DBGrid *DBSQL; ///< ADOSQL

private:
    TDM &m_dm;
};

} // namespace base
