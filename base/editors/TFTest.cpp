/*
 * Builds the tests window. A navigator sits above a vertical splitter, with the test list and its
 * special-tests panel on top and the points of the current test below. Copy and paste actions live
 * on the points grid and are registered with the frame, and their enabled state follows the copy
 * buffer's model. The delete action of the navigator and the focus filter on the panel's controls
 * are wired here, while their handlers live with the other actions of this class.
 */
#include "base/editors/TFTest.h"
#include "base/grid/ChildHost.h"

#include "base/editors/ColumnFormats.h"
#include "base/editors/SpecialTestsPanel.h"
#include "base/editors/TestRules.h"
#include "base/grid/DBGrid.h"
#include "base/grid/DBNavigator.h"
#include "base/data/EditDataSet.h"
#include "base/data/MemoryTable.h"
#include "base/data/TDM.h"
#include "base/grid/TitleSort.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

namespace base {

// `m_rules` is created in the initializer list, before any grid or panel exists.
TFTest::TFTest(ChildHost &frame, TDM &dm)
    : ExpertChild(frame, QStringLiteral("TFTest"), QStringLiteral("Тесты"), 5, {}), m_dm(dm),
      m_rules(std::make_unique<TestRules>(dm, frame.prompts()))
{
    auto *body = new QWidget;
    setBody(body);
    auto *navigator = new DBNavigator(body);
    Splitter1 = new QSplitter(Qt::Vertical, body);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);

    // Upper half: the tests, their special tests beside them.
    auto *tests = new QWidget(Splitter1);
    tests->setObjectName(QStringLiteral("PTests"));
    DBTest = addGrid(QStringLiteral("DBTest"), m_dm.ADOTest, tests, 2);
    DBTest->setColumns({{QStringLiteral("PNameTable"), QStringLiteral("Имя теста")},
                        {QStringLiteral("PDescription"), QStringLiteral("Описание теста"), 240}});
    DBTest->setAccessibleName(QStringLiteral("Тесты"));
    DBTest->setEditable(true);
    sortByTitleClicks(*DBTest, *m_dm.ADOTest, frame.prompts());
    // The panel edits the same ADOTest dataset as the grid, so it follows the grid's current row.
    PSpecial = new SpecialTestsPanel(*m_dm.ADOTest, tests);
    auto *testsLayout = new QHBoxLayout(tests);
    testsLayout->setContentsMargins(0, 0, 0, 0);
    // The test list and the panel share the width in a 2:3 ratio.
    testsLayout->addWidget(DBTest, 2);
    testsLayout->addWidget(PSpecial, 3);

    // Lower half: the points of the current test.
    buildPointsGrid();
    // `addWidget` moves each widget to the end, so these two calls fix the order: tests above,
    // points below.
    Splitter1->addWidget(tests);
    Splitter1->addWidget(DBTestPoint);

    Acopy = new QAction(QStringLiteral("Копировать"), this);
    Acopy->setObjectName(QStringLiteral("Acopy"));
    Acopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    APaste = new QAction(QStringLiteral("Вставить"), this);
    APaste->setObjectName(QStringLiteral("APaste"));
    APaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    for (QAction *a : {Acopy, APaste}) {
        // With this context Ctrl+C and Ctrl+V fire only while the focus is inside the points grid,
        // not in the test list or the panel.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        DBTestPoint->addAction(a);
    }
    connect(Acopy, &QAction::triggered, this, &TFTest::AcopyExecute);
    connect(APaste, &QAction::triggered, this, &TFTest::APasteExecute);
    // The frame is told how to ask whether the buffer holds anything to paste.
    frame.registerRowClipboard({DBTestPoint, Acopy, APaste, [this] { return !m_dm.RxCopy->isEmpty(); }});
    // A reset or an insertion in RxCopy can change whether paste is possible, so both refresh the
    // actions.
    connect(m_dm.RxCopy->model(), &QAbstractItemModel::modelReset, this, &TFTest::updateClipboardActions);
    connect(m_dm.RxCopy->model(), &QAbstractItemModel::rowsInserted, this, &TFTest::updateClipboardActions);
    // `m_inPoints` starts false, so both actions start disabled.
    updateClipboardActions();

    connect(navigator->DataSetDelete1, &QAction::triggered, this, &TFTest::DataSetDelete1Execute);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator);
    layout->addWidget(Splitter1);
    setNavigator(navigator);
    // `PSpecial` is complete here, so every one of its controls gets the focus filter.
    for (QWidget *control : PSpecial->controls())
        control->installEventFilter(this);
}

// Defined here, where TestRules is a complete type, as `std::unique_ptr` needs in order to destroy
// it.
TFTest::~TFTest() = default;

void TFTest::buildPointsGrid()
{
    DBTestPoint = addGrid(QStringLiteral("DBTestPoint"), m_dm.ADOTestPoint, Splitter1);
    DBTestPoint->setColumns({{QStringLiteral("PNumPoint1"), QStringLiteral("№ Точки")},
                             {QStringLiteral("PPersentU"), QStringLiteral("%U")},
                             {QStringLiteral("PPersentI"), QStringLiteral("%I"), 60}, // up to "1500.0"
                             {QStringLiteral("PInverseTok"), QStringLiteral("Инв тока")},
                             {QStringLiteral("PKM"), QStringLiteral("KM")},
                             {QStringLiteral("PLC"), QStringLiteral("LC")},
                             {QStringLiteral("PTimeM"), QStringLiteral("Время, мин")},
                             {QStringLiteral("PTimeS"), QStringLiteral("Время, сек")},
                             {QStringLiteral("PMeasureMax"), QStringLiteral("% max")},
                             {QStringLiteral("PMeasureMin"), QStringLiteral("% min")},
                             {QStringLiteral("PCountMeasure"), QStringLiteral("Кол-во изм")},
                             {QStringLiteral("PStopPoint"), QStringLiteral("Параметры")}});
    DBTestPoint->setAccessibleName(QStringLiteral("Точки теста"));
    DBTestPoint->setEditable(true);
    ColumnFormat::centred(*DBTestPoint, QStringLiteral("PNumPoint1"));
    ColumnFormat::fixed(*DBTestPoint, QStringLiteral("PPersentI"), 1);
    // Stored values 0, 1 and 2 show as "*", "L" and "C".
    ColumnFormat::list(*DBTestPoint, QStringLiteral("PLC"),
                       {{0, QStringLiteral("*")}, {1, QStringLiteral("L")}, {2, QStringLiteral("C")}});
    // Stored values 0 to 2 show as the stop modes in this order.
    ColumnFormat::list(*DBTestPoint, QStringLiteral("PStopPoint"),
                       {{0, QStringLiteral("Без останова")}, {1, QStringLiteral("С остановом")},
                        {2, QStringLiteral("Останов с выкл")}});
}

} // namespace base
