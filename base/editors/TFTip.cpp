#include "base/editors/TFTip.h"

#include "base/shell/DBGrid.h"
#include "base/shell/DBNavigator.h"
#include "base/shell/EditDataSet.h"
#include "base/shell/TDM.h"

#include <QVBoxLayout>

namespace base {

TFTip::TFTip(TFExpert &frame, TDM &dm)
    : ExpertChild(frame, QStringLiteral("TFTip"), QStringLiteral("Типы счетчиков"), 4, {}), m_dm(dm)
{
    auto *body = new QWidget;
    setBody(body);
    m_dm.ADOTip->setSort(QStringLiteral("PTip ASC"));

    DBTip = addGrid(QStringLiteral("DBTip"), m_dm.ADOTip, body, 2);
    DBTip->setColumns({{QStringLiteral("PTip"), QStringLiteral("Тип счетчика")},
                       {QStringLiteral("PIdentificator"), QStringLiteral("Идентификатор")}});
    DBTip->setAccessibleName(windowTitle());

    auto *navigator = new DBNavigator(body);
    for (QAction *a : {navigator->DataSetInsert1, navigator->DataSetDelete1, navigator->DataSetPost1, navigator->DataSetCancel1})
        a->setVisible(false); // the editing comes with the editor
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator);
    layout->addWidget(DBTip);
    setNavigator(navigator);
}

} // namespace base
