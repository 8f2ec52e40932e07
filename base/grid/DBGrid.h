// The grid of the database program's windows: a table view over one dataset whose current
// row it shares (moving the grid moves the dataset; a row that cannot be left keeps the
// grid on it), showing chosen fields under their titles, with whole-row selection of one,
// several or all rows. It tells its window when the user enters and leaves it, and asks
// for the main window's right-click menu.
#pragma once

#include <QList>
#include <QString>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace base {

class DataSet;

class DBGrid : public QTableView
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString title;
        int width = 0; ///< pixels; 0 keeps the default
    };
    /// Rows picked one by one, or all rows of the list (also those not yet read).
    enum class Selection { None, Rows, All };

    /// `name` is its component name ("DBTip").
    DBGrid(const QString &name, DataSet *dataSet, QWidget *parent = nullptr);
    ~DBGrid() override;

    DataSet *dataSet() const { return m_dataSet; }
    /// A cell as its delegate paints it: its text (a code's word, a number's format) and
    /// whether it is a check box.
    QStyleOptionViewItem shownCell(const QModelIndex &index) const;

    /// Shows these fields in this order under their titles; the other fields are hidden.
    /// Without a call every field shows under its dataset title.
    void setColumns(const QList<Column> &columns);
    /// Widths of the first `count` shown columns, left to right.
    QList<int> columnWidths(int count) const;
    void setColumnWidths(const QList<int> &widths);
    /// Rows may be typed into (the editors); the skeleton grids and the archive are read-only.
    void setEditable(bool editable);

    /// Selecting all rows makes sense: a list with rows and the grid selects several rows.
    bool canSelectAll() const;
    /// "Выделить все": every row, also the ones a lazily read list has not read yet.
    void selectAllRows();
    Selection selection() const;
    /// The rows picked, in the order they were picked (ascending for a range).
    QList<int> selectedRows() const;
    /// The rows an action over "the chosen rows" takes, in list order: all of them after
    /// "Выделить все" (read to the end), the picked ones, or else the current row.
    QList<int> chosenRows() const;
    void clearRowSelection();

signals:
    /// The user entered the grid (the focus came into it from elsewhere in the window).
    void entered();
    /// The focus went to another control of the window (not to the grid's own cell editor,
    /// a menu or another window).
    void left();
    /// Right-click (or the menu key) at `globalPos`.
    void popupRequested(const QPoint &globalPos);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    /// The current index and the highlight back on the data set's current row.
    void stayOnDataSetRow(int column);
    void mousePressEvent(QMouseEvent *event) override;

private:
    void followDataSet(int row);
    void applyColumns();
    void rememberWidths();
    void focusChanged(QWidget *old, QWidget *now);
    bool contains(const QWidget *w) const;

    DataSet *m_dataSet;
    QPointer<DataSet> m_words; ///< the dataset that asks this grid for a cell's words
    QList<Column> m_columns;
    bool m_allSelected = false;
    bool m_syncing = false;
    bool m_focusInside = false; ///< the focus is in the grid or its cell editor
};

/// While it lives the widget (a grid in the middle of a delete or a walk over its rows)
/// repaints nothing; the user sees the end result only.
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

} // namespace base
