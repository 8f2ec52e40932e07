/*
 * Keeps a table's rows in memory, one list of values per row in field order, and shows them to
 * views through a private table model that reads the rows and fields directly as a friend. Every
 * change to the rows goes through MemoryTable and is wrapped in the model's reset, insert or
 * change notices, so views stay in step. setFields and clear reset the model and leave no row
 * current, append inserts one row and makes it current, and setValue reports just the one cell it
 * changed.
 */
#include "base/data/MemoryTable.h"

#include <QAbstractTableModel>

namespace base {

class MemoryModel : public QAbstractTableModel
{
public:
    // Parented to the table, so the table deletes the model, and m_t cannot outlive it.
    explicit MemoryModel(MemoryTable &t) : QAbstractTableModel(&t), m_t(t) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_t.rowCount(); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_t.m_fields.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        // Views only ask for indexes inside rowCount and columnCount, which are kept current by
        // the notices, so there is no bounds check here.
        const QVariant &v = m_t.m_rows[index.row()][index.column()];
        if (role == Qt::DisplayRole)
            return displayText(v);
        if (role == Qt::AccessibleTextRole)
            return m_t.cellWords(index);
        // The edit role gives the raw stored value; every other role is empty.
        return role == Qt::EditRole ? v : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_t.m_fields.size())
            return m_t.title(m_t.m_fields[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void beginAppend(int row) { beginInsertRows({}, row, row); }
    void endAppend() { endInsertRows(); }
    void changed(int row, int column) { emit dataChanged(index(row, column), index(row, column)); }

private:
    MemoryTable &m_t;
};

MemoryTable::MemoryTable(const QString &name, QObject *parent) : DataSet(name, parent), m_model(new MemoryModel(*this)) {}

MemoryTable::~MemoryTable() = default;

void MemoryTable::setFields(const QStringList &fields)
{
    // One reset covers both the new field list and the dropped rows, so a view never sees the new
    // column count with the old rows.
    m_model->beginReset();
    m_fields = fields;
    m_rows.clear();
    m_model->endReset();
    setCurrent(-1);
}

QAbstractItemModel *MemoryTable::model()
{
    return m_model;
}

QVariant MemoryTable::value(int row, const QString &field) const
{
    const int c = fieldIndex(field);
    // An unknown field and a row out of range both give a null value, the same as a stored NULL.
    return (c < 0 || row < 0 || row >= rowCount()) ? QVariant() : m_rows[row][c];
}

QString MemoryTable::open()
{
    // Only the rows are dropped; the fields set earlier stay.
    clear();
    setState(State::Browse);
    return {};
}

void MemoryTable::close()
{
    clear();
    setState(State::Inactive);
}

void MemoryTable::clear()
{
    m_model->beginReset();
    m_rows.clear();
    m_model->endReset();
    setCurrent(-1);
}

bool MemoryTable::append(const QVariantMap &values)
{
    if (!isOpen())
        return false;
    // Starts as one null per field. For example, RxCopy's ten fields with {"PKM": 5} give ten
    // entries, 5 at index 2 and nulls elsewhere.
    QVariantList row(m_fields.size());
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int c = fieldIndex(it.key());
        // This returns before the model is told anything, so a bad name leaves the table as it
        // was.
        if (c < 0)
            return false;
        row[c] = it.value();
    }
    // The new row's index is the count before appending: with 3 rows it is row 3.
    const int r = rowCount();
    m_model->beginAppend(r);
    m_rows.append(row);
    m_model->endAppend();
    setCurrent(r);
    return true;
}

bool MemoryTable::setValue(int row, const QString &field, const QVariant &value)
{
    const int c = fieldIndex(field);
    if (c < 0 || row < 0 || row >= rowCount())
        return false;
    m_rows[row][c] = value;
    m_model->changed(row, c);
    return true;
}

} // namespace base
