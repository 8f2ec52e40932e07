/*
 * Builds the "Архив" window and handles its deletes. The runs, meters and results grids are
 * stacked in a vertical splitter, each under a caption panel, and each column is sized by fitted()
 * from its title and a sample of its widest text. A click on a runs title sorts the whole archive
 * in the database. The navigator keeps only browsing and delete, and delete goes through
 * DataSetDelete1Execute. Two buttons beside the navigator open the error curves of the current
 * meter or of its stand. The body, grids and navigator are handed to ExpertChild through setBody,
 * addGrid and setNavigator.
 */
#include "base/archive/TFArchiv.h"

#include "base/archive/ArchiveCurves.h"
#include "base/grid/ChildHost.h"

#include "base/archive/ArchiveCells.h"
#include "base/data/Caption.h"
#include "base/grid/DBGrid.h"
#include "base/grid/DBNavigator.h"
#include "base/data/ReadDataSet.h"
#include "base/data/TDM.h"
#include "base/grid/TitleSort.h"
#include "common/Database.h"
#include "common/Prompts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace base {

namespace {

/// A grid under its caption panel.
QWidget *captioned(QWidget *parent, const QString &name, const QString &caption, DBGrid *grid)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    auto *label = new QLabel(caption, panel);
    label->setFrameShape(QFrame::Panel);
    grid->setParent(panel);
    // The captions begin with spaces for the panel's look; trimming keeps those spaces out of the
    // accessible name.
    grid->setAccessibleName(caption.trimmed());
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label);
    layout->addWidget(grid);
    return panel;
}

/// A column wide enough for its title and for `widest`, the longest text it shows, until
/// the user widens it (the layout keeps that).
DBGrid::Column fitted(const DBGrid &grid, const QString &field, const QString &title, const QString &widest = {})
{
    constexpr int Padding = 18; // the cell's margins and the title's sort marker
    // The title is measured in the header's font and the sample in the grid's font, and the wider
    // of the two wins. An empty `widest` measures 0, so the title alone decides, as for "№ Точки".
    const int width = std::max(grid.horizontalHeader()->fontMetrics().horizontalAdvance(title),
                               grid.fontMetrics().horizontalAdvance(widest));
    return {field, title, width + Padding};
}

/// A text of `n` digits: the width of `n` characters of a name or a number.
QString digits(int n)
{
    // Zero serves as the width sample for any character, so digits(14) is "00000000000000" and
    // stands for a type name or designation of up to 14 characters.
    return QString(n, QLatin1Char('0'));
}

} // namespace

TFArchiv::TFArchiv(ChildHost &frame, TDM &dm)
    : ExpertChild(frame, QStringLiteral("TFArchiv"), QStringLiteral("Архив"), 6, {false, true, true}), m_dm(dm)
{
    auto *body = new QWidget;
    setBody(body);
    auto *splitter = new QSplitter(Qt::Vertical, body);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    // No pane can be dragged down to zero height, so all three grids stay visible.
    splitter->setChildrenCollapsible(false);

    DBTest = addGrid(QStringLiteral("DBTest"), m_dm.ADOMeasure, body, 4);
    // The sample date is a date-time whose parts all have two digits. It goes through the stored
    // text and then the display text, so the Дата column fits any date a cell can show.
    const QString latestDate = displayText(Database::dateTimeText(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59))), true);
    DBTest->setColumns({fitted(*DBTest, QStringLiteral("PDate"), QStringLiteral("Дата"), latestDate),
                        fitted(*DBTest, QStringLiteral("PTip"), QStringLiteral("Тип"), digits(14)),
                        fitted(*DBTest, QStringLiteral("PIdentificator"), QStringLiteral("Обозначение"), digits(14)),
                        fitted(*DBTest, QStringLiteral("PNameTable"), QStringLiteral("Тест"), digits(20))});
    // The runs sort by date, type, designation and test; the database sorts the whole archive.
    sortByTitleClicks(*DBTest, *m_dm.ADOMeasure, frame.prompts(),
                      {QStringLiteral("PDate"), QStringLiteral("PTip"), QStringLiteral("PIdentificator"),
                       QStringLiteral("PNameTable")});

    DBPosition = addGrid(QStringLiteral("DBPosition"), m_dm.ADOPosition, body, 6);
    // The word of the first code of Seen is the width sample for the four seen/register columns.
    const QString notRun = CodeColumn::Seen.first().second;
    DBPosition->setColumns({fitted(*DBPosition, QStringLiteral("PPositionStend"), QStringLiteral("Стенд")),
                            fitted(*DBPosition, QStringLiteral("PPositionCh"), QStringLiteral("Позиция")),
                            fitted(*DBPosition, QStringLiteral("PNumber"), QStringLiteral("Номер"), digits(15)),
                            fitted(*DBPosition, QStringLiteral("PSensitivity"), QStringLiteral("Чувствительность"), notRun),
                            fitted(*DBPosition, QStringLiteral("PSamochod"), QStringLiteral("Самоход"), notRun),
                            fitted(*DBPosition, QStringLiteral("PCountDevice"), QStringLiteral("Счетное устр (тариф1)"), notRun),
                            fitted(*DBPosition, QStringLiteral("PCountDevice1"), QStringLiteral("Счетное устр (тариф2)"), notRun),
                            fitted(*DBPosition, QStringLiteral("PTotal"), QStringLiteral("Итог"),
                                   CodeColumn::Total.first().second)});
    // The code columns show words for stored codes. The register columns also read their
    // PCountDeviceNumPoint field next to the code.
    CodeColumn::attach(*DBPosition, QStringLiteral("PSensitivity"), CodeColumn::Seen);
    CodeColumn::attach(*DBPosition, QStringLiteral("PSamochod"), CodeColumn::Seen);
    CodeColumn::attach(*DBPosition, QStringLiteral("PCountDevice"), CodeColumn::Register,
                       QStringLiteral("PCountDeviceNumPoint"));
    CodeColumn::attach(*DBPosition, QStringLiteral("PCountDevice1"), CodeColumn::Register,
                       QStringLiteral("PCountDeviceNumPoint1"));
    CodeColumn::attach(*DBPosition, QStringLiteral("PTotal"), CodeColumn::Total);

    DBResult = addGrid(QStringLiteral("DBResult"), m_dm.ADOResult, body);
    const QString number = digits(6);
    DBResult->setColumns({fitted(*DBResult, QStringLiteral("PPointNumber"), QStringLiteral("№ Точки")),
                          fitted(*DBResult, QStringLiteral("PPersentU"), QStringLiteral("% U"), number),
                          fitted(*DBResult, QStringLiteral("PPersentI"), QStringLiteral("% I"), number),
                          fitted(*DBResult, QStringLiteral("PInverseTok"), QStringLiteral("Инв. тока")),
                          fitted(*DBResult, QStringLiteral("PKM"), QStringLiteral("KM"), digits(6)),
                          fitted(*DBResult, QStringLiteral("PMeasure"), QStringLiteral("Погрешность, %")),
                          fitted(*DBResult, QStringLiteral("PSKOMeasure"), QStringLiteral("СКО"), number),
                          fitted(*DBResult, QStringLiteral("PMeasureMax"), QStringLiteral("max, %"), number),
                          fitted(*DBResult, QStringLiteral("PMeasureMin"), QStringLiteral("min, %"), number),
                          fitted(*DBResult, QStringLiteral("PTimeM"), QStringLiteral("Время, мин")),
                          fitted(*DBResult, QStringLiteral("PTimeS"), QStringLiteral("Время, сек")),
                          fitted(*DBResult, QStringLiteral("PCountMeasure"), QStringLiteral("Кол. изм."))});
    new ResultCells(*DBResult);

    // The splitter order fixes the layout from top to bottom: runs, then meters, then results.
    // captioned() moves each grid into its panel.
    splitter->addWidget(captioned(splitter, QStringLiteral("PTest"), QStringLiteral("   Архив проверок "), DBTest));
    splitter->addWidget(captioned(splitter, QStringLiteral("PPosition"), QStringLiteral("   Результаты поверки"), DBPosition));
    splitter->addWidget(captioned(splitter, QStringLiteral("PResult"), QStringLiteral("   Погрешность счетчиков"), DBResult));

    // A viewer: rows are looked at and deleted, never typed or added.
    auto *navigator = new DBNavigator(body);
    for (QAction *a : {navigator->DataSetInsert1, navigator->DataSetPost1, navigator->DataSetCancel1})
        a->setVisible(false);
    // Delete runs through DataSetDelete1Execute, which asks first and deletes in one transaction.
    connect(navigator->DataSetDelete1, &QAction::triggered, this, &TFArchiv::DataSetDelete1Execute);
    // The error curves of the current meter, or of its stand in the current run.
    auto *bar = new QHBoxLayout;
    bar->addWidget(navigator);
    const auto curvesButton = [this, body, bar](const char *name, const QString &caption, CurvesOf what) {
        auto *b = new QPushButton(caption, body);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(caption);
        // With tab focus only, a click on a curves button leaves focus on the grid the user was
        // in.
        b->setFocusPolicy(Qt::TabFocus);
        // `what` is captured by value, so each button always asks for its own kind of curves. The
        // current rows of m_dm decide which meter they are drawn for.
        connect(b, &QPushButton::clicked, this, [this, what] { showArchiveCurves(this->frame().prompts(), m_dm, what, this); });
        bar->addWidget(b);
        return b;
    };
    BMeterCurves = curvesButton("BMeterCurves", QStringLiteral("Кривые погрешности счетчика"), CurvesOf::Meter);
    BStandCurves = curvesButton("BStandCurves", QStringLiteral("Кривые погрешности стенда"), CurvesOf::Stand);
    // The stretch keeps the navigator and the two buttons on the left of the bar.
    bar->addStretch(1);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(splitter);
    setNavigator(navigator);
}

void TFArchiv::DataSetDelete1Execute()
{
    DBGrid *grid = nullptr;
    // The walk goes from the focused widget up through its parents until it reaches one of this
    // window's grids. Focus on a cell editor or any other child of a grid therefore still finds
    // that grid. When focus is outside the grids, nothing is deleted.
    for (QWidget *w = activeControl(); w && !grid; w = w->parentWidget())
        if (grids().contains(w))
            grid = static_cast<DBGrid *>(w);
    // When the grid's data set is not a ReadDataSet, or refuses deletes, the handler returns
    // before any question is asked.
    auto *rows = grid ? qobject_cast<ReadDataSet *>(grid->dataSet()) : nullptr;
    if (!rows || !rows->canDelete())
        return;
    Prompts &prompts = frame().prompts();
    // Answering "no" leaves everything as it was.
    if (!prompts.question(QStringLiteral("Удаление данных"), QStringLiteral("Удалить все выделенные записи ?")))
        return;
    {
        // The grid stays frozen for this block only, through the delete and any refresh. It is
        // released before the selection is cleared.
        FrozenDisplay frozen(*grid);
        // One transaction each; a run or a meter takes what is stored under it along.
        bool deleted = false;
        // The kind of selection picks the delete: all rows, the marked rows, or the current row
        // when none are marked.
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
