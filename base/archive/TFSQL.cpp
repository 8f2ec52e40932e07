#include "base/archive/TFSQL.h"

#include "base/shell/DBGrid.h"
#include "base/shell/DBNavigator.h"
#include "base/shell/ReadDataSet.h"
#include "base/shell/TDM.h"
#include "base/shell/TFExpert.h"

#include <QVBoxLayout>

namespace base {

TFSQL::TFSQL(TFExpert &frame, TDM &dm)
    : ExpertChild(frame, QStringLiteral("TFSQL"), QStringLiteral("Данные из архива"), 7, {true, false, false}), m_dm(dm)
{
    auto *body = new QWidget;
    setBody(body);
    DBSQL = addGrid(QStringLiteral("DBSQL"), m_dm.ADOSQL, body);
    DBSQL->setAccessibleName(windowTitle());

    auto *navigator = new DBNavigator(body);
    for (QAction *a : {navigator->DataSetInsert1, navigator->DataSetDelete1, navigator->DataSetPost1, navigator->DataSetCancel1})
        a->setVisible(false);
    navigator->insertAction(navigator->actions().value(0), frame.ASelect); // "Выбор данных из архива" on the left
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator);
    layout->addWidget(DBSQL);
    setNavigator(navigator);
}

} // namespace base
