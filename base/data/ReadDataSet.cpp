/*
 * Runs one SELECT built from its parts (the select text, an optional condition, a master link and
 * the sort) and hands the rows to a ReadModel, through which all counts and values are read. open
 * and refresh go through runQuery, which releases the old statement, records the unique table's
 * largest key, opens a RowSource and reads the first batch, or every row when the list has no read
 * connection of its own. setMaster makes each move of the master reopen the list. Deletes go
 * through m_db in one write transaction, by key against the unique table, and the list is then
 * read again.
 */
#include "base/data/ReadDataSet.h"

#include "base/data/ReadModel.h"
#include "common/Database.h"
#include "common/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace base {

ReadDataSet::ReadDataSet(const QString &name, const QSqlDatabase &db, QObject *parent)
    : DataSet(name, parent), m_db(db), m_model(new ReadModel(*this))
{
}

ReadDataSet::~ReadDataSet() = default;

QAbstractItemModel *ReadDataSet::model()
{
    return m_model;
}

int ReadDataSet::rowCount() const
{
    return m_model->rowCount();
}

QStringList ReadDataSet::fieldNames() const
{
    return m_model->names();
}

QVariant ReadDataSet::value(int row, const QString &field) const
{
    const int c = fieldIndex(field);
    if (c < 0 || row < 0 || row >= rowCount())
        return {};
    // The edit role gives the stored value, with flag columns as booleans and NULL kept as null.
    return m_model->data(m_model->index(row, c), Qt::EditRole);
}

bool ReadDataSet::canFetchMore() const
{
    return isOpen() && m_model->canFetchMore();
}

bool ReadDataSet::fetchTo(int row)
{
    // Each fetchMore reads one batch. A source that reaches its end or fails stops the loop, so
    // the result says whether `row` now exists.
    while (row >= rowCount() && canFetchMore())
        m_model->fetchMore();
    return row < rowCount();
}

void ReadDataSet::setQuery(const QString &select, const QString &where, const QVariantList &values)
{
    m_select = select;
    m_where = where;
    m_values = values;
}

void ReadDataSet::setMaster(DataSet *master, const QString &linkField, const QString &masterField)
{
    m_master = master;
    m_linkField = linkField;
    m_masterField = masterField;
    // Any move of the master's current row reopens this list with the master's new key.
    connect(master, &DataSet::currentRowChanged, this, &ReadDataSet::followMaster);
}

bool ReadDataSet::setSort(const QString &sort)
{
    // An empty result means the sort was refused, and nothing is changed.
    const QString orderBy = checkedOrderBy(sort, isOpen());
    if (orderBy.isEmpty())
        return false;
    // The old values are kept so that a failed read leaves the previous sort in force.
    const QString oldSort = m_sort, oldOrderBy = m_orderBy;
    m_sort = sort;
    m_orderBy = orderBy;
    // On a closed list the sort is only stored for the next open.
    if (!isOpen() || refresh())
        return true;
    m_sort = oldSort;
    m_orderBy = oldOrderBy;
    return false;
}

QString ReadDataSet::statement(bool ordered) const
{
    QString sql = m_select;
    QStringList conditions;
    if (!m_where.isEmpty())
        conditions << QLatin1Char('(') + m_where + QLatin1Char(')');
    // This '?' comes after the condition's own ones, matching the order of boundValues.
    if (m_master)
        conditions << m_linkField + QStringLiteral(" = ?");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    QString orderBy = ordered ? m_orderBy : QString();
    // If m_orderBy is "PDate DESC" and the key is PIndex, the clause becomes "PDate DESC, PIndex".
    // Only items split on ", " are checked, so "PSecIndex,PPointNumber" counts as one item and
    // gets ", PIndex" added.
    if (!orderBy.isEmpty() && !keyField().isEmpty()) {
        // The key closes the order, so rows of equal sort values come in one order.
        bool keyInOrder = false;
        for (const QString &item : orderBy.split(QStringLiteral(", ")))
            keyInOrder = keyInOrder || item.section(QLatin1Char(' '), 0, 0).compare(keyField(), Qt::CaseInsensitive) == 0;
        if (!keyInOrder)
            orderBy += QStringLiteral(", ") + keyField();
    }
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    return sql;
}

QVariantList ReadDataSet::boundValues() const
{
    QVariantList values = m_values;
    // The master's current value fills the last '?'.
    if (m_master)
        values << m_master->currentValue(m_masterField);
    return values;
}

QSqlDatabase ReadDataSet::readDatabase() const
{
    // false: the named connection is looked up, not opened.
    return m_readConnection.isEmpty() ? m_db : QSqlDatabase::database(m_readConnection, false);
}

QString ReadDataSet::runQuery()
{
    // The statement read so far lets go of the database first: a new one on the same
    // connection would otherwise see the database as it was when the old one began.
    m_model->finish();
    // Keys only grow, so the newest row now bounds what deleting "all rows" may take.
    if (!m_uniqueTable.isEmpty() && !keyField().isEmpty()) {
        QSqlQuery top(readDatabase());
        top.setForwardOnly(true);
        if (!top.exec(QStringLiteral("SELECT MAX(%1) FROM %2").arg(keyField(), m_uniqueTable)))
            return Database::engineMessage(top.lastError());
        // An empty table gives a NULL maximum, and then a null limit.
        m_keyLimit = top.next() ? top.value(0) : QVariant();
    }
    // Without a connection of its own the list is read to its end, so that no statement
    // stays open on the connection the program writes through.
    const bool inBatches = !m_readConnection.isEmpty();
    QString failure;
    // When open returns null, it has filled `failure`.
    std::unique_ptr<RowSource> rows = RowSource::open(readDatabase(), statement(), boundValues(), inBatches, failure);
    if (!rows)
        return failure;
    // setSource resets the model and reads the first batch.
    m_model->setSource(std::move(rows), readDatabase().driver()); // reads the first batch
    while (!inBatches && m_model->canFetchMore())
        m_model->fetchMore();
    // A batch that fails ends the rows, so a statement that ran can still report a read error
    // here.
    if (m_model->lastError().isValid())
        return Database::engineMessage(m_model->lastError());
    return {};
}

QString ReadDataSet::open()
{
    setErrorText({});
    // On failure the list is closed (no rows, no current row) and the message kept in errorText.
    if (const QString failure = runQuery(); !failure.isEmpty()) {
        close();
        setErrorText(failure);
        return failure;
    }
    setState(State::Browse);
    // The first row becomes current, or none for an empty result.
    setCurrent(isEmpty() ? -1 : 0);
    return {};
}

void ReadDataSet::close()
{
    m_model->setSource(nullptr); // lets go of the statement and what it read
    setState(State::Inactive);
    setCurrent(-1);
}

bool ReadDataSet::reread(const QVariant &key, int oldRow)
{
    if (const QString failure = runQuery(); !failure.isEmpty()) {
        close();
        setErrorText(failure);
        return false;
    }
    setState(State::Browse);
    // The earlier key and row are handed to restorePosition to pick the current row again.
    restorePosition(key, oldRow);
    return true;
}

bool ReadDataSet::refresh()
{
    setErrorText({});
    if (!isOpen())
        return open().isEmpty();
    // An open list keeps its current key and row so that restorePosition can find them after the
    // read.
    return reread(keyField().isEmpty() ? QVariant() : currentValue(keyField()), currentRow());
}

void ReadDataSet::followMaster()
{
    // A closed master closes this list. An open one reopens it, which binds the master's new key.
    if (!m_master->isOpen()) {
        if (isOpen())
            close();
        return;
    }
    if (const QString failure = open(); !failure.isEmpty())
        reportError(failure);
}

void ReadDataSet::rereadAfterDelete(int row)
{
    // The rows are gone whatever the read says: a read that fails is told once and leaves
    // the list closed; the delete still succeeded.
    if (!reread(QVariant(), row))
        reportError(errorText());
}

bool ReadDataSet::deleteCurrent()
{
    return currentRow() >= 0 && deleteRows({currentRow()});
}

bool ReadDataSet::deleteRows(const QList<int> &rows)
{
    if (!canDelete())
        return false;
    QVariantList keys;
    // Rows out of range or with a NULL key give no key. For rows {5, 99} of a 10-row list, only
    // row 5's key is deleted.
    for (const int row : rows)
        if (const QVariant key = value(row, keyField()); !key.isNull())
            keys << key;
    if (keys.isEmpty())
        return false;
    // `rows` is not empty here, because some key was found.
    const int firstRow = *std::min_element(rows.begin(), rows.end());
    {
        // The block ends the transaction object before the list is read again.
        WriteTransaction transaction(m_db);
        if (!transaction.isActive())
            return fail(transaction.error());
        QSqlQuery q(m_db);
        if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_uniqueTable, keyField())))
            return fail(Database::engineMessage(q.lastError()));
        // One prepared statement is run per key. Any failure returns before commit, so no row is
        // deleted.
        for (const QVariant &key : std::as_const(keys)) {
            q.addBindValue(key);
            if (!q.exec())
                return fail(Database::engineMessage(q.lastError()));
        }
        // The statement is released before commit.
        q.finish();
        if (!transaction.commit())
            return fail(transaction.error());
    }
    rereadAfterDelete(firstRow);
    return true;
}

bool ReadDataSet::deleteAll()
{
    if (!canDelete())
        return false;
    {
        WriteTransaction transaction(m_db);
        if (!transaction.isActive())
            return fail(transaction.error());
        // One statement over the list's own condition: the rows not yet read are never read.
        QSqlQuery q(m_db);
        // The subquery is the list's own unordered statement. Since keys only grow, "key <= limit"
        // leaves out rows added after the read: with a limit of 500, a new row keyed 501 stays.
        if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 <= ? AND %2 IN (SELECT %2 FROM (%3) AS chosen)")
                           .arg(m_uniqueTable, keyField(), statement(false))))
            return fail(Database::engineMessage(q.lastError()));
        // The limit fills the first '?', then the list's own values follow in order.
        q.addBindValue(m_keyLimit);
        for (const QVariant &v : boundValues())
            q.addBindValue(dialect::bindable(v));
        if (!q.exec())
            return fail(Database::engineMessage(q.lastError()));
        q.finish();
        if (!transaction.commit())
            return fail(transaction.error());
    }
    // The read starts again from row 0, since every row of the list went.
    rereadAfterDelete(0);
    return true;
}

} // namespace base
