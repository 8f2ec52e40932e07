#include "base/archive/TFArchiv.h"

#include "base/archive/ArchiveCells.h"
#include "base/archive/RunSort.h"
#include "base/shell/BaseStart.h"
#include "base/shell/DBGrid.h"
#include "base/shell/DBNavigator.h"
#include "base/shell/ReadDataSet.h"
#include "base/shell/TDM.h"
#include "base/shell/TFExpert.h"
#include "common/Prompts.h"

#include <QAction>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace base {

namespace {

// The words of the meters' verdict codes; an empty code is a test not run.
const CodeColumn::Codes Seen{{0, QStringLiteral("Не проводился")}, {1, QStringLiteral("Есть")}, {2, QStringLiteral("Нет")}};
const CodeColumn::Codes Register{
    {0, QStringLiteral("Не проводился")}, {1, QStringLiteral("Годен")}, {2, QStringLiteral("Не годен")}};
const CodeColumn::Codes Total{{0, QStringLiteral("Нет данных")}, {1, QStringLiteral("Годен")}, {2, QStringLiteral("Не годен")}};

/// A grid under its caption panel.
QWidget *captioned(QWidget *parent, const QString &name, const QString &caption, DBGrid *grid)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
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

/// The grid shows nothing of a delete until it is over.
class FrozenDisplay
{
public:
    explicit FrozenDisplay(QWidget &w) : m_w(w), m_was(w.updatesEnabled()) { m_w.setUpdatesEnabled(false); }
    ~FrozenDisplay() { m_w.setUpdatesEnabled(m_was); }
    FrozenDisplay(const FrozenDisplay &) = delete;
    FrozenDisplay &operator=(const FrozenDisplay &) = delete;

private:
    QWidget &m_w;
    bool m_was;
};

} // namespace

TFArchiv::TFArchiv(TFExpert &frame, TDM &dm)
    : ExpertChild(frame, QStringLiteral("TFArchiv"), QStringLiteral("Архив"), 6, {false, true, true}), m_dm(dm)
{
    auto *body = new QWidget;
    setBody(body);
    auto *splitter = new QSplitter(Qt::Vertical, body);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setChildrenCollapsible(false);

    DBTest = addGrid(QStringLiteral("DBTest"), m_dm.ADOMeasure, body, 4);
    DBTest->setColumns({{QStringLiteral("PDate"), QStringLiteral("Дата")},
                        {QStringLiteral("PTip"), QStringLiteral("Тип")},
                        {QStringLiteral("PIdentificator"), QStringLiteral("Обозначение")},
                        {QStringLiteral("PNameTable"), QStringLiteral("Тест")}});
    sortRunsByTitleClicks(*DBTest, *m_dm.ADOMeasure, frame.prompts());

    DBPosition = addGrid(QStringLiteral("DBPosition"), m_dm.ADOPosition, body, 6);
    DBPosition->setColumns({{QStringLiteral("PPositionStend"), QStringLiteral("Стенд")},
                            {QStringLiteral("PPositionCh"), QStringLiteral("Позиция")},
                            {QStringLiteral("PNumber"), QStringLiteral("Номер")},
                            {QStringLiteral("PSensitivity"), QStringLiteral("Чувствительность")},
                            {QStringLiteral("PSamochod"), QStringLiteral("Самоход")},
                            {QStringLiteral("PCountDevice"), QStringLiteral("Счетное устр (тариф1)")},
                            {QStringLiteral("PCountDevice1"), QStringLiteral("Счетное устр (тариф2)")},
                            {QStringLiteral("PTotal"), QStringLiteral("Итог")}});
    CodeColumn::attach(*DBPosition, QStringLiteral("PSensitivity"), Seen);
    CodeColumn::attach(*DBPosition, QStringLiteral("PSamochod"), Seen);
    CodeColumn::attach(*DBPosition, QStringLiteral("PCountDevice"), Register);
    CodeColumn::attach(*DBPosition, QStringLiteral("PCountDevice1"), Register);
    CodeColumn::attach(*DBPosition, QStringLiteral("PTotal"), Total);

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
    new ResultCells(*DBResult);

    splitter->addWidget(captioned(splitter, QStringLiteral("PTest"), QStringLiteral("   Архив проверок "), DBTest));
    splitter->addWidget(captioned(splitter, QStringLiteral("PPosition"), QStringLiteral("   Результаты поверки"), DBPosition));
    splitter->addWidget(captioned(splitter, QStringLiteral("PResult"), QStringLiteral("   Погрешность счетчиков"), DBResult));

    // A viewer: rows are looked at and deleted, never typed or added.
    auto *navigator = new DBNavigator(body);
    for (QAction *a : {navigator->DataSetInsert1, navigator->DataSetPost1, navigator->DataSetCancel1})
        a->setVisible(false);
    connect(navigator->DataSetDelete1, &QAction::triggered, this, &TFArchiv::DataSetDelete1Execute);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator);
    layout->addWidget(splitter);
    setNavigator(navigator);
}

void TFArchiv::DataSetDelete1Execute()
{
    DBGrid *grid = nullptr;
    for (QWidget *w = activeControl(); w && !grid; w = w->parentWidget())
        if (grids().contains(w))
            grid = static_cast<DBGrid *>(w);
    auto *rows = grid ? qobject_cast<ReadDataSet *>(grid->dataSet()) : nullptr;
    if (!rows || !rows->canDelete())
        return;
    Prompts &prompts = frame().prompts();
    if (!prompts.question(QStringLiteral("Удаление данных"), QStringLiteral("Удалить все выделенные записи ?")))
        return;
    {
        FrozenDisplay frozen(*grid);
        // One transaction each; a run or a meter takes what is stored under it along.
        bool deleted = false;
        switch (grid->selection()) {
        case DBGrid::Selection::All: deleted = rows->deleteAll(); break;
        case DBGrid::Selection::Rows: deleted = rows->deleteRows(grid->selectedRows()); break;
        case DBGrid::Selection::None: deleted = rows->deleteCurrent(); break;
        }
        // A failed delete has been shown and changed nothing; the grid shows what is there.
        if (!deleted && !rows->refresh() && !rows->errorText().isEmpty())
            prompts.error(BaseTitle, rows->errorText());
    }
    grid->clearRowSelection();
}

} // namespace base
