/*
 * Provides two dataset models over Qt SQL. QueryDataSet runs one prepared statement with
 * positionally bound values, keeps all its rows, and tracks a current row. TableDataSet edits one
 * table with row-wise posting; it adds read-only fields, shows flag columns as check boxes, and
 * places computed columns after the table's own. A detail TableDataSet follows a master set
 * through setMaster: each change of the master's current row posts pending edits, filters on the
 * link field equal to the master's PIndex, and reopens. Errors come back as returned text, empty
 * on success.
 */
#include "bench/data/DataSets.h"

#include "common/Database.h"
#include "common/UTools.h"
#include "common/SqlDialect.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

namespace bench {

namespace {

// Keys come back from SQLite as 64-bit integers while callers pass ints or doubles: compare
// by value. NULL matches nothing, as an empty key refers to no row.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // Even a row whose key column is null never matches a null key.
    if (a.isNull() || b.isNull())
        return false;
    // Comparison is by value across numeric types, so qlonglong 5, int 5 and double 5.0 are all
    // Equivalent.
    return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
}

// A linear scan that returns the first matching row. It gives -1 when the column is unknown (-1)
// or when no row matches.
int findRow(const QAbstractItemModel &model, int column, const QVariant &key)
{
    if (column < 0)
        return -1;
    for (int row = 0; row < model.rowCount(); ++row)
        if (sameValue(model.data(model.index(row, column), Qt::EditRole), key))
            return row;
    return -1;
}

} // namespace

// Renders a field value as text. Null gives empty text, floating values go through
// UTools::FloatToWire, integers print as decimal, and flags print as "True" or "False". Anything
// else uses QVariant's own conversion.
QString fieldText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return UTools::FloatToWire(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QString::number(value.toLongLong());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

// ---- QueryDataSet ----------------------------------------------------------------------

QueryDataSet::QueryDataSet(const QSqlDatabase &db, QObject *parent) : QSqlQueryModel(parent), m_db(db)
{
}

// The statement and values are kept on the set. A failed prepare skips exec, and either failure
// closes the set, leaving it empty with no current row, and returns the engine's message.
QString QueryDataSet::open(const QString &statement, const QVariantList &values)
{
    m_statement = statement;
    m_values = values;
    QSqlQuery query(m_db);
    bool ok = query.prepare(statement);
    for (const QVariant &v : values)
        query.addBindValue(dialect::bindable(v));
    ok = ok && query.exec();
    if (!ok) {
        const QString message = Database::engineMessage(query.lastError());
        close();
        return message;
    }
    m_open = true;
    setQuery(std::move(query));
    // Qt models fetch in batches. Fetching everything here makes rowCount, find and locate see the
    // whole result.
    while (canFetchMore())
        fetchMore();
    // The first row becomes current. An empty result gives -1.
    setCurrentRow(0);
    return {};
}

void QueryDataSet::close()
{
    m_open = false;
    clear();
    setCurrentRow(-1);
}

int QueryDataSet::column(const QString &name) const
{
    return record().indexOf(name);
}

QVariant QueryDataSet::value(int row, const QString &name) const
{
    const int c = column(name);
    if (c < 0 || row < 0 || row >= rowCount())
        return {};
    return data(index(row, c), Qt::EditRole);
}

int QueryDataSet::find(const QString &name, const QVariant &key) const
{
    return findRow(*this, column(name), key);
}

void QueryDataSet::setCurrentRow(int row)
{
    // A row out of range becomes -1, and the signal is emitted even when the row is unchanged, so
    // followers always re-read.
    m_current = (row >= 0 && row < rowCount()) ? row : -1;
    emit currentRowChanged(m_current);
}

bool QueryDataSet::locate(const QString &name, const QVariant &key)
{
    const int row = find(name, key);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

// ---- TableDataSet ----------------------------------------------------------------------

TableDataSet::TableDataSet(const QString &table, const QSqlDatabase &db, QObject *parent)
    : QSqlTableModel(parent, db), m_table(table)
{
    // Row-wise posting: an edit is written when posted or when another row is edited, and
    // the written row is then re-read by its key.
    setEditStrategy(QSqlTableModel::OnRowChange);
}

// The primeInsert hook fills a new detail row's link field with the master's current PIndex.
// setGenerated includes that field in the INSERT even when no view edits it.
void TableDataSet::setMaster(TableDataSet *master, const QString &linkField)
{
    m_master = master;
    m_linkField = linkField;
    connect(master, &TableDataSet::currentRowChanged, this, &TableDataSet::followMaster);
    connect(this, &QSqlTableModel::primeInsert, this, [this](int, QSqlRecord &rec) {
        rec.setValue(m_linkField, m_master->currentValue(QStringLiteral("PIndex")));
        rec.setGenerated(m_linkField, true);
    });
}

void TableDataSet::setReadOnlyField(const QString &name)
{
    m_readOnly << name;
}

void TableDataSet::addComputedColumn(const QString &name, Compute compute, Assign assign)
{
    m_computed.append({name, std::move(compute), std::move(assign)});
}

void TableDataSet::refreshComputed()
{
    // Computed columns hold no stored data. Signalling a change over their block makes views call
    // compute again for every row.
    if (m_open && rowCount() > 0 && !m_computed.isEmpty())
        emit dataChanged(index(0, tableColumns()), index(rowCount() - 1, columnCount() - 1));
}

QString TableDataSet::fail(const QSqlError &error)
{
    m_error = Database::engineMessage(error);
    return m_error;
}

QString TableDataSet::open()
{
    m_error.clear();
    setTable(dialect::tableName(database(), m_table)); // reads the table's fields anew
    if (record().isEmpty()) {
        // Ask the engine itself why, so the operator reads its own words ("no such table").
        QSqlQuery probe(database());
        // LIMIT 0 asks only for the table to be resolved and fetches no rows.
        probe.exec(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(m_table));
        const QString message = probe.lastError().isValid() ? Database::engineMessage(probe.lastError())
                                                            : QStringLiteral("no such table: %1").arg(m_table);
        close();
        m_error = message;
        return message;
    }
    // The file's driver tells a flag by its declared type; the server keeps flags as numbers.
    const bool server = dialect::onServer(database());
    m_flags.clear();
    // m_flags has one entry per table column. A column is a flag when the driver reports it as
    // Bool, or, on a server, when dialect::isFlagColumn accepts its name.
    for (int c = 0; c < record().count(); ++c)
        m_flags << (record().field(c).metaType().id() == QMetaType::Bool ||
                    (server && dialect::isFlagColumn(record().fieldName(c))));
    setFilter(m_condition);
    if (!m_order.isEmpty())
        setSort(fieldIndex(m_order), Qt::AscendingOrder);
    m_open = true; // before select(), so that views see the columns on its reset
    return reselect(-1);
}

// The current row's key is taken before select(), because select resets the rows. After the reload
// the row with the same key is current again, so a row with PIndex 42 that moves from row 3 to row
// 5 stays current. A missing or vanished key falls back to row 0, which is -1 for an empty table.
QString TableDataSet::reselect(int currentAfter)
{
    QVariant key;
    const QString keyName = primaryKey().isEmpty() ? QString() : primaryKey().fieldName(0);
    if (currentAfter >= 0 && !keyName.isEmpty())
        key = value(currentAfter, keyName);
    if (!select()) {
        const QString message = fail(lastError());
        // close() clears m_error, so the message is stored again after it.
        close();
        m_error = message;
        return message;
    }
    while (canFetchMore())
        fetchMore();
    const int row = key.isNull() ? -1 : find(keyName, key);
    setCurrentRow(row >= 0 ? row : 0);
    return {};
}

void TableDataSet::close()
{
    m_open = false;
    m_error.clear();
    clear();
    setCurrentRow(-1);
}

// A closed set simply opens. An open set posts first, and a failed post returns before reloading,
// so the unsaved edit and its error stay.
QString TableDataSet::refresh()
{
    if (!m_open)
        return open();
    if (QString message = post(); !message.isEmpty())
        return message;
    return reselect(m_current);
}

QString TableDataSet::sortBy(const QString &field)
{
    if (QString message = post(); !message.isEmpty())
        return message;
    // The order is kept even when the set is closed, so open() applies it.
    m_order = field;
    if (!m_open)
        return open();
    setSort(fieldIndex(field), Qt::AscendingOrder);
    return reselect(-1);
}

int TableDataSet::column(const QString &name) const
{
    if (!m_open)
        return -1;
    // Table fields come first. Computed columns are matched by name without regard to case, and
    // computed column i sits at index tableColumns() + i.
    if (const int c = fieldIndex(name); c >= 0)
        return c;
    for (int i = 0; i < m_computed.size(); ++i)
        if (m_computed[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return tableColumns() + i;
    return -1;
}

QVariant TableDataSet::value(int row, const QString &name) const
{
    const int c = column(name);
    if (c < 0 || row < 0 || row >= rowCount())
        return {};
    return data(index(row, c), Qt::EditRole);
}

bool TableDataSet::setValue(int row, const QString &name, const QVariant &value)
{
    m_error.clear();
    const int c = column(name);
    if (c < 0 || row < 0 || row >= rowCount()) {
        m_error = QStringLiteral("no such field or row: %1, %2").arg(name).arg(row);
        return false;
    }
    // Going through this class's setData applies the flag conversion, the read-only rule and
    // posting of another row's edit. A post failure has already set m_error, so the generic
    // message is written only when nothing else was.
    if (setData(index(row, c), value, Qt::EditRole))
        return true;
    if (m_error.isEmpty())
        m_error = QStringLiteral("field cannot be changed: %1").arg(name);
    return false;
}

QString TableDataSet::post()
{
    m_error.clear();
    // A closed or clean set reports success without touching the database.
    if (!m_open || !isDirty())
        return {};
    if (submitAll())
        return {};
    return fail(lastError());
}

void TableDataSet::cancel()
{
    revertAll();
}

QString TableDataSet::append(const FieldValues &fields, int *row)
{
    if (!m_open || m_updateOnly) {
        m_error = QStringLiteral("rows cannot be appended to %1").arg(m_table);
        return m_error;
    }
    // A pending edit on another row is posted first. If that fails, the new row is not added.
    if (QString message = post(); !message.isEmpty())
        return message;
    int r = rowCount();
    if (!insertRows(r, 1))
        return fail(lastError());
    for (const auto &[name, value] : fields) {
        const int c = fieldIndex(name);
        // Values go straight to the base model with no read-only check, so a new row can fill
        // fields that users may not edit. Any unknown field reverts the row.
        if (c < 0 || !QSqlTableModel::setData(index(r, c), dialect::bindable(value), Qt::EditRole)) {
            revertRow(r);
            m_error = QStringLiteral("no such field: %1").arg(name);
            return m_error;
        }
    }
    if (!submitAll()) {
        const QString message = fail(lastError());
        revertRow(r); // no half-made row stays in the list
        return message;
    }
    // The row as stored, with the key it was given: the server's driver does not hand the key
    // back, and the model would show the new row empty. Keys only grow: the largest is the new row.
    if (!primaryKey().isEmpty()) {
        if (QString message = reselect(-1); !message.isEmpty())
            return message;
        const int key = column(primaryKey().fieldName(0));
        // Starting from row 0 and keeping the largest key seen, keys 3, 9, 5 pick row index 1.
        qlonglong newest = 0;
        for (int i = 0; i < rowCount(); ++i)
            if (const qlonglong k = data(index(i, key), Qt::EditRole).toLongLong(); i == 0 || k > newest) {
                newest = k;
                r = i;
            }
    }
    // Without a primary key, the new row stays current at the index it was inserted at.
    setCurrentRow(r);
    if (row)
        *row = r;
    return {};
}

void TableDataSet::setCurrentRow(int row)
{
    m_current = (row >= 0 && row < rowCount()) ? row : -1;
    emit currentRowChanged(m_current);
}

bool TableDataSet::locate(const QString &name, const QVariant &key)
{
    const int row = find(name, key);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

int TableDataSet::find(const QString &name, const QVariant &key) const
{
    return findRow(*this, column(name), key);
}

void TableDataSet::followMaster()
{
    // A closed master closes its detail too.
    if (!m_master->isOpen()) {
        if (m_open)
            close();
        return;
    }
    if (!post().isEmpty())
        return; // keeps its rows and the error rather than dropping an unsaved edit
    // The key is an integer the database assigned, not text from anyone.
    const QVariant key = m_master->currentValue(QStringLiteral("PIndex"));
    // With no current master row, "1 = 0" matches nothing and the detail opens empty. Otherwise a
    // link field F and key 12 give "F = 12".
    m_condition = key.isNull() ? QStringLiteral("1 = 0") : QStringLiteral("%1 = %2").arg(m_linkField).arg(key.toLongLong());
    open();
}

const TableDataSet::Computed *TableDataSet::computed(int column) const
{
    const int i = column - tableColumns();
    // Null for table columns and for any column while the set is closed.
    return (m_open && i >= 0 && i < m_computed.size()) ? &m_computed[i] : nullptr;
}

bool TableDataSet::isBoolean(int column) const
{
    return column >= 0 && column < m_flags.size() && m_flags[column];
}

int TableDataSet::columnCount(const QModelIndex &parent) const
{
    // A closed set reports no columns, so views show nothing.
    if (parent.isValid() || !m_open)
        return 0;
    return tableColumns() + int(m_computed.size());
}

QVariant TableDataSet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (const Computed *k = computed(index.column()))
        return (role == Qt::DisplayRole || role == Qt::EditRole) ? k->compute(index.row()) : QVariant();
    // A flag column gives a check state for the box, a bool or null for editing, and no display
    // text.
    if (isBoolean(index.column())) {
        const QVariant v = QSqlTableModel::data(index, Qt::EditRole);
        switch (role) {
        case Qt::CheckStateRole:
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        case Qt::EditRole:
            return v.isNull() ? QVariant() : QVariant(v.toBool());
        case Qt::DisplayRole:
            return {}; // the check box alone
        default:
            break;
        }
    }
    return QSqlTableModel::data(index, role);
}

bool TableDataSet::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    if (const Computed *k = computed(index.column()))
        return role == Qt::EditRole && k->assign && k->assign(index.row(), value);
    QVariant stored = value;
    if (isBoolean(index.column())) {
        // A check state from a view becomes a bool. Flag columns accept no roles other than check
        // state and edit.
        if (role == Qt::CheckStateRole)
            stored = value.toInt() == Qt::Checked;
        else if (role == Qt::EditRole)
            stored = value.isNull() ? QVariant() : QVariant(value.toBool());
        else
            return false;
    } else if (role != Qt::EditRole) {
        return false;
    }
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    // Editing another row posts the pending one first, as moving off a row does.
    bool otherRowPending = isDirty();
    // The pending edit is on another row exactly when the model is dirty but no column of this row
    // is. That row is posted first, and a failed post rejects this edit.
    for (int c = 0; otherRowPending && c < tableColumns(); ++c)
        otherRowPending = !isDirty(this->index(index.row(), c));
    if (otherRowPending && !post().isEmpty())
        return false;
    if (!QSqlTableModel::setData(index, dialect::bindable(stored), Qt::EditRole))
        return false;
    if (!m_computed.isEmpty()) // lookups follow their key at once
        emit dataChanged(this->index(index.row(), tableColumns()), this->index(index.row(), columnCount() - 1));
    return true;
}

Qt::ItemFlags TableDataSet::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (const Computed *k = computed(index.column()))
        return k->assign ? f | Qt::ItemIsEditable : f;
    // Read-only field names are matched without regard to case and keep the selectable and enabled
    // flags only.
    if (index.column() >= tableColumns() || m_readOnly.contains(record().fieldName(index.column()), Qt::CaseInsensitive))
        return f;
    f |= Qt::ItemIsEditable;
    if (isBoolean(index.column()))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TableDataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role != Qt::DisplayRole)
            return section < tableColumns() ? QSqlTableModel::headerData(section, orientation, role) : QVariant();
        // The title is looked up by the field name as the dialect gives it, and falls back to that
        // name when m_titles has none.
        const QString name = section < tableColumns() ? dialect::fieldName(database().driver(), record().fieldName(section))
                                                      : m_computed[section - tableColumns()].name;
        return m_titles.value(name, name);
    }
    return QSqlTableModel::headerData(section, orientation, role);
}

bool TableDataSet::insertRows(int row, int count, const QModelIndex &parent)
{
    // An update-only set refuses new rows here, including rows asked for by views.
    return !m_updateOnly && QSqlTableModel::insertRows(row, count, parent);
}

bool TableDataSet::removeRows(int row, int count, const QModelIndex &parent)
{
    // An update-only set refuses deletion the same way.
    return !m_updateOnly && QSqlTableModel::removeRows(row, count, parent);
}

} // namespace bench
