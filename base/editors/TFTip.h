// "Типы счетчиков": the meter types of TTip in the grid DBTip, for now to look at.
#pragma once

#include "base/shell/ExpertChild.h"

namespace base {

class DBGrid;
class TDM;

class TFTip : public ExpertChild
{
    Q_OBJECT
public:
    TFTip(TFExpert &frame, TDM &dm);

    DBGrid *DBTip; ///< ADOTip: "Тип счетчика", "Идентификатор"

private:
    TDM &m_dm;
};

} // namespace base
