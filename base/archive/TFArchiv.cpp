#include "base/archive/TFArchiv.h"

#include "base/shell/DBGrid.h"
#include "base/shell/DBNavigator.h"
#include "base/shell/ReadDataSet.h"
#include "base/shell/TDM.h"

#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace base {

namespace {

/// A grid under its caption panel.
QWidget *captioned(QWidget *parent, const QString &caption, DBGrid *grid)
{
    auto *panel = new QWidget(parent);
    auto *label = new QLabel(caption, panel);
    label->setFrameShape(QFrame::Panel);
    grid->setParent(panel);
    grid->setAccessibleName(caption.trimmed());
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label);
    layout->addWidget(grid);
    return panel;
}

} // namespace

TFArchiv::TFArchiv(TFExpert &frame, TDM &dm)
    : ExpertChild(frame, QStringLiteral("TFArchiv"), QStringLiteral("Архив"), 6, {false, true, true}), m_dm(dm)
{
    auto *body = new QWidget;
    setBody(body);
    auto *splitter = new QSplitter(Qt::Vertical, body);
    splitter->setObjectName(QStringLiteral("Splitter1"));

    DBTest = addGrid(QStringLiteral("DBTest"), m_dm.ADOMeasure, body, 4);
    DBTest->setColumns({{QStringLiteral("PDate"), QStringLiteral("Дата")},
                        {QStringLiteral("PTip"), QStringLiteral("Тип")},
                        {QStringLiteral("PIdentificator"), QStringLiteral("Обозначение")},
                        {QStringLiteral("PNameTable"), QStringLiteral("Тест")}});
    DBPosition = addGrid(QStringLiteral("DBPosition"), m_dm.ADOPosition, body, 6);
    DBPosition->setColumns({{QStringLiteral("PPositionStend"), QStringLiteral("Стенд")},
                            {QStringLiteral("PPositionCh"), QStringLiteral("Позиция")},
                            {QStringLiteral("PNumber"), QStringLiteral("Номер")},
                            {QStringLiteral("PSensitivity"), QStringLiteral("Чувствительность")},
                            {QStringLiteral("PSamochod"), QStringLiteral("Самоход")},
                            {QStringLiteral("PCountDevice"), QStringLiteral("Счетное устр (тариф1)")},
                            {QStringLiteral("PCountDevice1"), QStringLiteral("Счетное устр (тариф2)")},
                            {QStringLiteral("PTotal"), QStringLiteral("Итог")}});
    DBResult = addGrid(QStringLiteral("DBResult"), m_dm.ADOResult, body);
    DBResult->setColumns({{QStringLiteral("PPointNumber"), QStringLiteral("№ Точки")},
                          {QStringLiteral("PPersentU"), QStringLiteral("% U")},
                          {QStringLiteral("PPersentI"), QStringLiteral("% I")},
                          {QStringLiteral("PInverseTok"), QStringLiteral("Инв. тока")},
                          {QStringLiteral("PKM"), QStringLiteral("KM")},
                          {QStringLiteral("PMeasure"), QStringLiteral("Погрешность, %")},
                          {QStringLiteral("PSKOMeasure"), QStringLiteral("СКО")},
                          {QStringLiteral("PMeasureMax"), QStringLiteral("max, %")},
                          {QStringLiteral("PMeasureMin"), QStringLiteral("min, %")},
                          {QStringLiteral("PTimeM"), QStringLiteral("Время, мин")},
                          {QStringLiteral("PTimeS"), QStringLiteral("Время, сек")},
                          {QStringLiteral("PCountMeasure"), QStringLiteral("Кол. изм.")}});
    splitter->addWidget(captioned(splitter, QStringLiteral("   Архив проверок "), DBTest));
    splitter->addWidget(captioned(splitter, QStringLiteral("   Результаты поверки"), DBPosition));
    splitter->addWidget(captioned(splitter, QStringLiteral("   Погрешность счетчиков"), DBResult));

    auto *navigator = new DBNavigator(body);
    for (QAction *a : {navigator->DataSetInsert1, navigator->DataSetDelete1, navigator->DataSetPost1, navigator->DataSetCancel1})
        a->setVisible(false); // deleting comes with the archive browser
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator);
    layout->addWidget(splitter);
    setNavigator(navigator);
}

} // namespace base
