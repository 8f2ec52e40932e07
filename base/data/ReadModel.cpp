/*
 * Holds the rows read so far from a RowSource and shows them to views: setSource resets the model
 * with the first batch, and fetchMore appends one more batch at the end whenever a view asks.
 * Column names and which columns are flags are worked out once per source, in readNames. data maps
 * each role: flags become check boxes, numbers are right-aligned, and display text uses the
 * dataset's date-time fields.
 */
#include "base/data/ReadModel.h"

#include "base/data/ReadDataSet.h"
#include "common/SqlDialect.h"

#include <QSqlField>

namespace base {

namespace {
/// Rows read at a time as a grid scrolls: a few screens.
constexpr int BatchRows = 256;
} // namespace

// Parented to the dataset, which deletes it.
ReadModel::ReadModel(ReadDataSet &ds) : QAbstractTableModel(&ds), m_ds(ds) {}

ReadModel::~ReadModel() = default;

void ReadModel::setSource(std::unique_ptr<RowSource> source, const QSqlDriver *driver)
{
    // The reset covers the new source, rows, error and names together.
    beginResetModel();
    m_source = std::move(source);
    m_rows.clear();
    m_error = {};
    if (m_source)
        readBatch(m_rows);
    // The record is taken only after the first batch, because a cursor source learns its columns
    // with its first FETCH.
    m_record = m_source ? m_source->record() : QSqlRecord();
    readNames(driver);
    endResetModel();
}

void ReadModel::finish()
{
    if (m_source)
        m_source->finish();
}

// Rows read before a failure stay in `rows`, and the error is kept for lastError.
bool ReadModel::readBatch(QList<QVariantList> &rows)
{
    if (m_source->read(BatchRows, rows))
        return true;
    m_error = m_source->error();
    return false;
}

void ReadModel::readNames(const QSqlDriver *driver)
{
    m_names.clear();
    m_flags.clear();
    const bool server = dialect::onServer(driver);
    for (int i = 0; i < m_record.count(); ++i) {
        m_names << dialect::fieldName(driver, m_record.fieldName(i));
        // A column is a flag if its type is Bool, or, on the server, if the dialect names it a
        // flag column.
        m_flags << (m_record.field(i).metaType().id() == QMetaType::Bool
                    || (server && dialect::isFlagColumn(m_names.last())));
    }
}

QVariant ReadModel::stored(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    // QList::value gives a null value for a column out of range.
    return m_rows[row].value(column);
}

int ReadModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReadModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_record.count();
}

bool ReadModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_source && !m_source->atEnd();
}

void ReadModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    QList<QVariantList> rows;
    readBatch(rows);
    // An empty batch gives no insert notice, since its range would be first to first - 1.
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    // After 256 rows, a batch of 100 adds rows 256 to 355.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.append(std::move(rows));
    endInsertRows();
}

QVariant ReadModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QVariant v = stored(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        // The cell's text stays empty so that only the check box shows.
        if (isFlag(index.column()))
            return {};
        return displayText(v, m_ds.isDateTimeField(m_names.value(index.column())));
    case Qt::EditRole:
        // Flags become booleans, and NULL stays null for every column.
        return v.isNull() ? QVariant() : (isFlag(index.column()) ? QVariant(v.toBool()) : v);
    case Qt::CheckStateRole:
        if (isFlag(index.column()))
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::AccessibleTextRole:
        return m_ds.cellWords(index);
    case Qt::TextAlignmentRole: {
        const int type = v.metaType().id();
        // Only number types are right-aligned; others keep the view's default alignment.
        if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

QVariant ReadModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_names.size())
        return m_ds.title(m_names[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace base
