// "Тесты": the tests the controller runs. The test list DBTest with the special tests of the
// current test beside it (SpecialTestsPanel), and below a splitter the error points of the
// current test in DBTestPoint. Points are copied between tests through the data module's
// buffer ("Копировать", "Вставить" on the points grid). The rules of the tests and points
// (TestRules) are installed on the data module's datasets for as long as the window lives,
// which is as long as the program.
#pragma once

#include "base/grid/ExpertChild.h"

#include <memory>

class QAction;
class QSplitter;

namespace base {

class DBGrid;
class SpecialTestsPanel;
class TDM;
class TestRules;

class TFTest : public ExpertChild
{
    Q_OBJECT
public:
    TFTest(ChildHost &frame, TDM &dm);
    ~TFTest() override;

    DBGrid *DBTest;             ///< ADOTest: "Имя теста", "Описание теста"; a title click sorts
    SpecialTestsPanel *PSpecial; ///< the special tests of the current test
    QSplitter *Splitter1;       ///< between the tests and the points
    DBGrid *DBTestPoint;        ///< ADOTestPoint: the points of the current test
    QAction *Acopy;             ///< "Копировать", Ctrl+C: the selected points into RxCopy
    QAction *APaste;            ///< "Вставить", Ctrl+V: RxCopy's points into the current test

    TestRules &rules() const { return *m_rules; }

    /// "Удалить запись" (Ctrl+Del) on the grid that is the active control: the tests with
    /// their points, unless the archive uses them, or the points.
    void DataSetDelete1Execute();
    /// With the points grid in use: the selected points into the buffer.
    void AcopyExecute();
    /// With the points grid in use and something copied: the buffer into the current test.
    void APasteExecute();

protected:
    void gridEntered(DBGrid *grid) override;
    void gridLeft(DBGrid *grid) override;
    /// A field of the special tests entered (the navigator edits the tests) or left (no
    /// grid is current).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPointsGrid();
    void updateClipboardActions();

    TDM &m_dm;
    std::unique_ptr<TestRules> m_rules;
    bool m_inPoints = false; ///< the user is in the points grid (as the grid judges it)
};

} // namespace base
