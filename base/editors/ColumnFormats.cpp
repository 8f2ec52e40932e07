/*
 * A delegate that one factory call installs on one column of a DBGrid, chosen by field name, with
 * one of three settings: coded list texts, fixed decimals or centring. The grid is its parent and
 * so owns it. Every cell's text goes through text(). List columns are edited with a combo box that
 * writes its code at once. Any other editor, and any cell that is not a list, goes to the delegate
 * the grid had before, so it types as the other cells do.
 */
#include "base/editors/ColumnFormats.h"

#include "base/grid/DBGrid.h"
#include "base/data/DataSet.h"
#include "common/UTools.h"

#include <QComboBox>
#include <QLocale>

namespace base {

// The grid's general delegate is read here, and the next line sets only a column delegate, so
// m_cells never points back to this object.
ColumnFormat::ColumnFormat(DBGrid &grid, const QString &field) : QStyledItemDelegate(&grid), m_cells(grid.itemDelegate())
{
    grid.setItemDelegateForColumn(grid.dataSet()->fieldIndex(field), this);
}

ColumnFormat *ColumnFormat::list(DBGrid &grid, const QString &field, const ListItems &items)
{
    auto *f = new ColumnFormat(grid, field);
    f->m_items = items;
    return f;
}

ColumnFormat *ColumnFormat::fixed(DBGrid &grid, const QString &field, int decimals)
{
    auto *f = new ColumnFormat(grid, field);
    f->m_decimals = decimals;
    return f;
}

ColumnFormat *ColumnFormat::centred(DBGrid &grid, const QString &field)
{
    auto *f = new ColumnFormat(grid, field);
    f->m_centred = true;
    return f;
}

// The checks run in order: NULL, then typed text in a number column, then the list codes, then
// fixed decimals, then the plain display.
QString ColumnFormat::text(const QVariant &stored) const
{
    if (stored.isNull())
        return {};
    // A number column holds text only while what was typed is no number: shown as typed.
    if (m_decimals >= 0 && stored.typeId() == QMetaType::QString)
        return stored.toString();
    if (!m_items.isEmpty()) {
        for (const auto &[code, text] : m_items)
            if (code == stored.toInt())
                return text;
        return base::displayText(stored); // a code of no item shows as it is
    }
    // For example, 0.25 with one decimal shows as 0.2, with the locale's decimal sign.
    if (m_decimals >= 0)
        return QLocale().toString(UTools::RoundHalfEven(stored.toDouble(), m_decimals), 'f', m_decimals);
    return base::displayText(stored);
}

void ColumnFormat::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The base fills font and state, then its text is replaced by the raw EditRole value formatted
    // here.
    option->text = text(index.data(Qt::EditRole));
    if (m_centred)
        option->displayAlignment = Qt::AlignCenter;
}

QWidget *ColumnFormat::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_items.isEmpty())
        return m_cells->createEditor(parent, option, index);
    auto *choice = new QComboBox(parent);
    choice->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
    for (const auto &[code, text] : m_items)
        choice->addItem(text, code);
    // A choice made in the list is the cell's value at once.
    connect(choice, &QComboBox::activated, this, [this, choice] { emit const_cast<ColumnFormat *>(this)->commitData(choice); });
    return choice;
}

void ColumnFormat::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *choice = qobject_cast<QComboBox *>(editor);
    if (!choice || m_items.isEmpty()) {
        m_cells->setEditorData(editor, index);
        return;
    }
    // A stored code that is in no item gives -1, so no text is chosen.
    choice->setCurrentIndex(choice->findData(index.data(Qt::EditRole).toInt()));
}

void ColumnFormat::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *choice = qobject_cast<QComboBox *>(editor);
    if (!choice || m_items.isEmpty()) {
        m_cells->setModelData(editor, model, index);
        return;
    }
    // With no item chosen, nothing is written and the stored value stays.
    if (choice->currentIndex() >= 0)
        model->setData(index, choice->currentData(), Qt::EditRole);
}

} // namespace base
