// How one column of a grid shows its stored values when the plain regional number is not
// enough: the texts of a coded list ("*", "L", "C"), a fixed number of decimals ("0.0"),
// centred numbers. A list column is edited by choosing one of its texts; every other
// column is typed into as the grid's other cells are.
#pragma once

#include <QList>
#include <QPair>
#include <QStyledItemDelegate>

namespace base {

class DBGrid;

class ColumnFormat : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using ListItems = QList<QPair<int, QString>>; ///< stored code, text shown

    /// The column of `field` in `grid` shows the texts of `items` for its codes.
    static ColumnFormat *list(DBGrid &grid, const QString &field, const ListItems &items);
    /// The column shows its numbers with `decimals` places, rounded half to even.
    static ColumnFormat *fixed(DBGrid &grid, const QString &field, int decimals);
    /// The column shows its values centred.
    static ColumnFormat *centred(DBGrid &grid, const QString &field);

    QString text(const QVariant &stored) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    ColumnFormat(DBGrid &grid, const QString &field);

    QAbstractItemDelegate *m_cells; ///< the grid's own delegate, which types a cell
    ListItems m_items;
    int m_decimals = -1;
    bool m_centred = false;
};

} // namespace base
