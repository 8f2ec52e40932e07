// "Тесты": the tests of TTest in DBTest and the points of the current test in DBTestPoint,
// for now to look at. The points grid offers "Копировать" and "Вставить" in the grids'
// right-click menu.
#pragma once

#include "base/shell/ExpertChild.h"

class QAction;

namespace base {

class DBGrid;
class TDM;

class TFTest : public ExpertChild
{
    Q_OBJECT
public:
    TFTest(TFExpert &frame, TDM &dm);

    DBGrid *DBTest;      ///< ADOTest: "Имя теста", "Описание теста"
    DBGrid *DBTestPoint; ///< ADOTestPoint of the current test
    QAction *Acopy;      ///< "Копировать", Ctrl+C: the selected points into RxCopy
    QAction *APaste;     ///< "Вставить", Ctrl+V: RxCopy's points into the current test

private:
    TDM &m_dm;
};

} // namespace base
