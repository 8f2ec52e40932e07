#include "base/grid/DBGrid.h"

#include "base/data/DataSet.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyledItemDelegate>

#include <algorithm>

namespace base {

namespace {

constexpr int SortMarkerRoom = 16; ///< px a title's sort marker takes

/// Cells are typed as text, in the regional format the grid shows; the dataset reads the
/// text as the field's kind (a spin box would round a value to its own decimals).
class FieldDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (const auto *grid = qobject_cast<const DBGrid *>(this->parent()); grid && grid->dataSet())
            if (const int width = grid->dataSet()->textWidth(index.column()); width > 0)
                edit->setMaxLength(width);
        return edit;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QLineEdit *>(editor)->setText(index.data(Qt::DisplayRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }
};

/// A styled delegate (the grids' own, the editors' column formats) tells what it paints only
/// through its protected initStyleOption, which a pointer to member formed in a class
/// derived from it reaches.
struct PaintedCell : QStyledItemDelegate
{
    static void fill(const QStyledItemDelegate &delegate, QStyleOptionViewItem *option, const QModelIndex &index)
    {
        (delegate.*&PaintedCell::initStyleOption)(option, index);
    }
};

} // namespace

QStyleOptionViewItem DBGrid::shownCell(const QModelIndex &index) const
{
    QStyleOptionViewItem option;
    option.widget = this;
    option.locale = QLocale();
    if (const auto *styled = qobject_cast<const QStyledItemDelegate *>(itemDelegateForIndex(index)))
        PaintedCell::fill(*styled, &option, index);
    else
        option.text = index.data(Qt::DisplayRole).toString();
    return option;
}

DBGrid::DBGrid(const QString &name, DataSet *dataSet, QWidget *parent) : QTableView(parent), m_dataSet(dataSet)
{
    setObjectName(name);
    setAccessibleName(name);
    setModel(dataSet->model());
    setItemDelegate(new FieldDelegate(this));
    // A screen reader hears a cell's words ("Годен"), not the code under them.
    m_words = dataSet;
    dataSet->setCellWords([this](const QModelIndex &index) { return shownCell(index).text; });
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control, as in every other control of the windows.
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);

    QAbstractItemModel *m = dataSet->model();
    connect(dataSet, &DataSet::currentRowChanged, this, &DBGrid::followDataSet);
    // A re-read resets the model, and with it the header's hidden columns and widths.
    connect(m, &QAbstractItemModel::modelAboutToBeReset, this, &DBGrid::rememberWidths);
    connect(m, &QAbstractItemModel::modelReset, this, [this] {
        m_allSelected = false;
        applyColumns();
        followDataSet(m_dataSet->currentRow());
    });
    connect(m, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        // Rows read later belong to "all rows" too.
        if (m_allSelected) {
            m_syncing = true;
            selectionModel()->select(QItemSelection(model()->index(first, 0), model()->index(last, model()->columnCount() - 1)),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
            m_syncing = false;
        }
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_syncing)
            m_allSelected = false;
    });
    connect(qApp, &QApplication::focusChanged, this, &DBGrid::focusChanged);
    applyColumns();
    followDataSet(dataSet->currentRow());
}

DBGrid::~DBGrid()
{
    // Focus moves while the window goes; this grid no longer hears of it.
    disconnect(qApp, nullptr, this, nullptr);
    if (m_words)
        m_words->setCellWords({});
}

void DBGrid::setColumns(const QList<Column> &columns)
{
    m_columns = columns;
    for (const Column &c : columns)
        if (!c.title.isEmpty())
            m_dataSet->setTitle(c.field, c.title);
    applyColumns();
}

void DBGrid::applyColumns()
{
    QHeaderView *header = horizontalHeader();
    if (m_columns.isEmpty()) {
        for (int c = 0; c < model()->columnCount(); ++c)
            setColumnHidden(c, false);
        return;
    }
    for (int c = 0; c < model()->columnCount(); ++c)
        setColumnHidden(c, true);
    for (int i = 0; i < m_columns.size(); ++i) {
        const int logical = m_dataSet->fieldIndex(m_columns[i].field);
        if (logical < 0)
            continue;
        setColumnHidden(logical, false);
        header->moveSection(header->visualIndex(logical), i);
        if (m_columns[i].width > 0)
            setColumnWidth(logical, m_columns[i].width);
        else // no width given or kept: its title (with room for a sort marker) and the rows on screen
            setColumnWidth(logical, std::max(header->sectionSizeHint(logical) + SortMarkerRoom, sizeHintForColumn(logical)));
    }
}

void DBGrid::rememberWidths()
{
    for (Column &c : m_columns)
        if (const int logical = m_dataSet->fieldIndex(c.field); logical >= 0 && columnWidth(logical) > 0)
            c.width = columnWidth(logical);
}

QList<int> DBGrid::columnWidths(int count) const
{
    QList<int> widths;
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count() && widths.size() < count; ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!isColumnHidden(logical))
            widths << columnWidth(logical);
    }
    return widths;
}

void DBGrid::setColumnWidths(const QList<int> &widths)
{
    const QHeaderView *header = horizontalHeader();
    int i = 0;
    for (int visual = 0; visual < header->count() && i < widths.size(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (isColumnHidden(logical))
            continue;
        if (widths[i] > 0)
            setColumnWidth(logical, widths[i]);
        ++i;
    }
    rememberWidths();
}

void DBGrid::setEditable(bool editable)
{
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
}

bool DBGrid::canSelectAll() const
{
    return m_dataSet->isOpen() && !m_dataSet->isEmpty() &&
           (selectionMode() == QAbstractItemView::ExtendedSelection || selectionMode() == QAbstractItemView::MultiSelection);
}

void DBGrid::selectAllRows()
{
    if (!canSelectAll())
        return;
    m_syncing = true;
    selectAll();
    m_syncing = false;
    m_allSelected = true;
}

DBGrid::Selection DBGrid::selection() const
{
    if (m_allSelected)
        return Selection::All;
    return selectionModel()->selectedRows().isEmpty() ? Selection::None : Selection::Rows;
}

QList<int> DBGrid::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows << index.row();
    return rows;
}

QList<int> DBGrid::chosenRows() const
{
    QList<int> rows;
    QAbstractItemModel *rowModel = model();
    switch (selection()) {
    case Selection::All:
        // Every row of the list, also those a long list has not read yet.
        while (rowModel->canFetchMore({}))
            rowModel->fetchMore({});
        for (int r = 0; r < rowModel->rowCount(); ++r)
            rows << r;
        break;
    case Selection::Rows:
        rows = selectedRows();
        std::sort(rows.begin(), rows.end());
        break;
    case Selection::None:
        if (const int current = currentIndex().isValid() ? currentIndex().row() : dataSet()->currentRow();
            current >= 0 && current < rowModel->rowCount())
            rows << current;
        break;
    }
    return rows;
}

void DBGrid::clearRowSelection()
{
    m_syncing = true;
    clearSelection();
    m_syncing = false;
    m_allSelected = false;
}

void DBGrid::followDataSet(int row)
{
    if (row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    int column = current.isValid() ? current.column() : horizontalHeader()->logicalIndex(0);
    for (int visual = 0; isColumnHidden(column) && visual < horizontalHeader()->count(); ++visual)
        column = horizontalHeader()->logicalIndex(visual);
    const QModelIndex target = model()->index(row, column);
    m_syncing = true;
    // A selection of several rows stays; otherwise the current row is the selected one.
    const bool keepSelection = m_allSelected || selectionModel()->selectedRows().size() > 1;
    selectionModel()->setCurrentIndex(target, keepSelection ? QItemSelectionModel::NoUpdate
                                                            : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
    scrollTo(target);
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid() || current.row() == m_dataSet->currentRow())
        return;
    if (m_dataSet->setCurrentRow(current.row()))
        return;
    // The row left holds an edit that could not be posted: the grid stays on it.
    stayOnDataSetRow(current.column());
}

void DBGrid::stayOnDataSetRow(int column)
{
    const int row = m_dataSet->currentRow();
    if (row < 0)
        return;
    m_syncing = true;
    selectionModel()->setCurrentIndex(model()->index(row, column),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

void DBGrid::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    // A click selects the row clicked after the current row was refused: the highlight goes
    // back to the row the data set stayed on, where the panel's fields are.
    const QModelIndex current = currentIndex();
    const bool oneRow = !m_allSelected && selectionModel()->selectedRows().size() <= 1;
    if (oneRow && current.isValid() && current.row() == m_dataSet->currentRow() &&
        !selectionModel()->isRowSelected(current.row(), {}))
        stayOnDataSetRow(current.column());
}

void DBGrid::contextMenuEvent(QContextMenuEvent *event)
{
    emit popupRequested(event->globalPos());
    event->accept();
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+A means all rows, as "Выделить все" does.
    if (event->matches(QKeySequence::SelectAll)) {
        selectAllRows();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool DBGrid::contains(const QWidget *w) const
{
    return w && (w == this || isAncestorOf(w));
}

void DBGrid::focusChanged(QWidget *, QWidget *)
{
    // Judged by where the focus is once it has moved: a window that hands the focus on to
    // its control moves it twice, and the signals of the two moves may come in either order.
    // Only a move inside this window counts: a menu, a message or a dialog on top of the
    // window leaves the grid what it was.
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != window())
        return;
    const bool inside = contains(focus);
    if (inside == m_focusInside)
        return;
    m_focusInside = inside;
    if (inside)
        emit entered();
    else
        emit left();
}

} // namespace base
