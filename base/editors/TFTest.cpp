#include "base/editors/TFTest.h"

#include "base/shell/DBGrid.h"
#include "base/shell/DBNavigator.h"
#include "base/shell/EditDataSet.h"
#include "base/shell/MemoryTable.h"
#include "base/shell/TDM.h"
#include "base/shell/TFExpert.h"

#include <QAction>
#include <QSplitter>
#include <QVBoxLayout>

namespace base {

TFTest::TFTest(TFExpert &frame, TDM &dm)
    : ExpertChild(frame, QStringLiteral("TFTest"), QStringLiteral("Тесты"), 5, {}), m_dm(dm)
{
    auto *body = new QWidget;
    setBody(body);
    auto *splitter = new QSplitter(Qt::Vertical, body);
    splitter->setObjectName(QStringLiteral("Splitter1"));

    DBTest = addGrid(QStringLiteral("DBTest"), m_dm.ADOTest, body, 2);
    DBTest->setColumns({{QStringLiteral("PNameTable"), QStringLiteral("Имя теста")},
                        {QStringLiteral("PDescription"), QStringLiteral("Описание теста")}});
    DBTestPoint = addGrid(QStringLiteral("DBTestPoint"), m_dm.ADOTestPoint, body);
    DBTestPoint->setColumns({{QStringLiteral("PNumPoint1"), QStringLiteral("№ Точки")},
                             {QStringLiteral("PPersentU"), QStringLiteral("%U")},
                             {QStringLiteral("PPersentI"), QStringLiteral("%I")},
                             {QStringLiteral("PInverseTok"), QStringLiteral("Инв тока")},
                             {QStringLiteral("PKM"), QStringLiteral("KM")},
                             {QStringLiteral("PLC"), QStringLiteral("LC")},
                             {QStringLiteral("PTimeM"), QStringLiteral("Время, мин")},
                             {QStringLiteral("PTimeS"), QStringLiteral("Время, сек")},
                             {QStringLiteral("PMeasureMax"), QStringLiteral("% max")},
                             {QStringLiteral("PMeasureMin"), QStringLiteral("% min")},
                             {QStringLiteral("PCountMeasure"), QStringLiteral("Кол-во изм")},
                             {QStringLiteral("PStopPoint"), QStringLiteral("Параметры")}});

    DBTest->setAccessibleName(QStringLiteral("Тесты"));
    DBTestPoint->setAccessibleName(QStringLiteral("Точки теста"));
    splitter->addWidget(DBTest);
    splitter->addWidget(DBTestPoint);

    Acopy = new QAction(QStringLiteral("Копировать"), this);
    Acopy->setObjectName(QStringLiteral("Acopy"));
    Acopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    APaste = new QAction(QStringLiteral("Вставить"), this);
    APaste->setObjectName(QStringLiteral("APaste"));
    APaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    for (QAction *a : {Acopy, APaste}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        DBTestPoint->addAction(a);
        connect(a, &QAction::triggered, &frame, &TFExpert::notYetAvailable); // copy and paste of points
    }
    frame.registerRowClipboard({DBTestPoint, Acopy, APaste, [this] { return !m_dm.RxCopy->isEmpty(); }});

    auto *navigator = new DBNavigator(body);
    for (QAction *a : {navigator->DataSetInsert1, navigator->DataSetDelete1, navigator->DataSetPost1, navigator->DataSetCancel1})
        a->setVisible(false); // the editing comes with the editor
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator);
    layout->addWidget(splitter);
    setNavigator(navigator);
}

} // namespace base
