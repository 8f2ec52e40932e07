/*
 * Turns the archive grids' stored values into what the operator sees. CodeColumn maps numeric
 * verdict codes to words through one of three fixed tables. Given a carried-out column, it shows a
 * never-judged register as no data. ResultCells centres every cell of a result grid and paints a
 * failing error cell light red, judging it with outsideLimits over the row's PMeasure, PMeasureMax
 * and PMeasureMin. Both read the grid's data set through their DBGrid reference, and the grid is
 * their Qt parent.
 */
#include "base/archive/ArchiveCells.h"

#include "base/grid/DBGrid.h"
#include "base/data/DataSet.h"
#include "common/Verdict.h"

#include <QApplication>
#include <QColor>
#include <QPainter>

namespace base {

// Each table pairs a stored code with its word; code 0 also stands for an empty cell, as
// displayText reads it.
const CodeColumn::Codes CodeColumn::Seen{
    {0, QStringLiteral("Не проводился")}, {1, QStringLiteral("Есть")}, {2, QStringLiteral("Нет")}};
const CodeColumn::Codes CodeColumn::Register{
    {0, QStringLiteral("Не проводился")}, {1, QStringLiteral("Годен")}, {2, QStringLiteral("Не годен")}};
const CodeColumn::Codes CodeColumn::Total{
    {0, QStringLiteral("Нет данных")}, {1, QStringLiteral("Годен")}, {2, QStringLiteral("Не годен")}};

QColor outsideLimitsColor()
{
    return QColor(255, 215, 215);
}

bool outsideLimits(const QVariant &measure, const QVariant &measureMax, const QVariant &measureMin)
{
    // A null measure counts as failing, so a point that gave no reading is highlighted.
    if (measure.isNull())
        return true; // the point was carried out and the meter gave no reading
    return !verdict::withinLimits(measure.toDouble(), measureMin.toDouble(), measureMax.toDouble());
}

// ---- verdict codes -------------------------------------------------------------------------

CodeColumn::CodeColumn(DBGrid &grid, Codes codes, QString carriedOut)
    : QStyledItemDelegate(&grid), m_grid(grid), m_codes(std::move(codes)), m_carriedOut(std::move(carriedOut))
{
}

CodeColumn *CodeColumn::attach(DBGrid &grid, const QString &field, const Codes &codes, const QString &carriedOut)
{
    // The delegate is created with the grid as parent even when the field is absent; it is then
    // returned but attached to no column.
    auto *column = new CodeColumn(grid, codes, carriedOut);
    if (const int c = grid.dataSet()->fieldIndex(field); c >= 0)
        grid.setItemDelegateForColumn(c, column);
    return column;
}

QString CodeColumn::displayText(const QVariant &value, const QLocale &locale) const
{
    // The grid's text of a code ("2") or the code itself; a test not run left it empty.
    const QString stored = value.toString();
    bool isCode = true;
    // Empty text reads as code 0. Text that is not an integer (e.g. "abc") clears isCode and falls
    // through to the default text, as does a number with no word, e.g. 5.
    const int code = stored.isEmpty() ? 0 : stored.toInt(&isCode);
    if (isCode)
        for (const auto &[c, word] : m_codes)
            if (c == code)
                return word;
    return QStyledItemDelegate::displayText(value, locale);
}

void CodeColumn::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Set before the early return, so every cell of the column is left-aligned, including columns
    // without carriedOut.
    option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    if (m_carriedOut.isEmpty() || !index.isValid())
        return;
    const DataSet &rows = *m_grid.dataSet();
    // Only a 0 whose row has a non-null carried-out field is replaced. For example, register 0
    // with point number 3 reads as no data, while 0 with a null point number keeps its table word.
    if (index.data(Qt::DisplayRole).toInt() == verdict::code::RegisterNotJudged &&
        !rows.value(index.row(), m_carriedOut).isNull())
        option->text = verdict::totalText(verdict::Total::NoData);
}

// ---- point results -------------------------------------------------------------------------

ResultCells::ResultCells(DBGrid &grid) : QStyledItemDelegate(&grid), m_grid(grid)
{
    // Set for the whole grid; any per-column delegate set on the grid takes precedence in Qt.
    grid.setItemDelegate(this);
}

bool ResultCells::isHighlighted(const QModelIndex &index) const
{
    const DataSet &results = *m_grid.dataSet();
    // Only the PMeasure column is ever highlighted; other cells of a failing row keep their look.
    if (!index.isValid() || index.column() != results.fieldIndex(QStringLiteral("PMeasure")))
        return false;
    const int row = index.row();
    return outsideLimits(results.value(row, QStringLiteral("PMeasure")), results.value(row, QStringLiteral("PMeasureMax")),
                         results.value(row, QStringLiteral("PMeasureMin")));
}

void ResultCells::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    // initStyleOption fills the text and check state before the alignment is overridden to centre.
    initStyleOption(&cell, index);
    cell.displayAlignment = Qt::AlignCenter;
    if (isHighlighted(index)) {
        // The missing reading keeps its light-red cell but gets a text in place of an empty one.
        if (m_grid.dataSet()->value(index.row(), QStringLiteral("PMeasure")).isNull())
            cell.text = verdict::NoReadingText;
        // A bad result stays red in the selected row too: the operator must not lose it
        // from sight while standing on it.
        cell.state &= ~QStyle::State_Selected;
        cell.backgroundBrush = outsideLimitsColor();
        cell.palette.setColor(QPalette::Text, Qt::black);
    }
    const QWidget *widget = cell.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // A cell without a check box is drawn by the style in one pass.
    if (!(cell.features & QStyleOptionViewItem::HasCheckIndicator)) {
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        return;
    }
    // A flag: the cell without its box, then the box in the middle of the cell.
    QStyleOptionViewItem box = cell;
    // The item is drawn without its indicator, then the indicator alone is drawn centred in the
    // original rect, so the box does not sit where the style would place it.
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    const QSize size = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, widget).size();
    box.rect = QStyle::alignedRect(box.direction, Qt::AlignCenter, size, option.rect);
    // The focus frame stays with the cell, and the box's on/off state is set from checkState for
    // the primitive to draw.
    box.state &= ~QStyle::State_HasFocus;
    box.state |= box.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

} // namespace base
