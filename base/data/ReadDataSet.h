// A read-only list over one SELECT of our own, for the archive: the runs, the positions of
// the current run, the results of the current position, the lists the query builder offers
// and its result. Rows can be deleted from the one table the list stands for.
//
// An archive can hold a million runs, so a long list is read in batches as its grid
// scrolls, in the database's order (ORDER BY on indexed fields). A statement read in part
// keeps the database as it was when it began for its connection, and a connection in that
// state may not write once another program has written. So a long list reads on a
// connection of its own (setReadConnection) and writes its deletes through the program's
// connection; short lists (a run's meters, a meter's results, read again by the master's
// key through an index) are read whole on the program's connection.
#pragma once

#include "base/data/DataSet.h"

#include <QSqlDatabase>
#include <QVariantList>

class QSqlQuery;

namespace base {

class ReadModel;

class ReadDataSet : public DataSet
{
    Q_OBJECT
public:
    ReadDataSet(const QString &name, const QSqlDatabase &db, QObject *parent = nullptr);
    ~ReadDataSet() override;

    QAbstractItemModel *model() override;
    int rowCount() const override;
    QStringList fieldNames() const override;
    QVariant value(int row, const QString &field) const override;
    bool canFetchMore() const override;

    /// What open() runs: `select` ("SELECT … FROM …", our own text or the query builder's
    /// statement), an optional condition of our own, and the values bound to their '?'s in
    /// order. A master's key and the sort are added to it.
    void setQuery(const QString &select, const QString &where = {}, const QVariantList &values = {});
    QString select() const { return m_select; }
    /// The rows whose `linkField` equals `masterField` of `master`'s current row, read again
    /// whenever the master moves or is read again.
    void setMaster(DataSet *master, const QString &linkField, const QString &masterField = QStringLiteral("PIndex"));
    /// ORDER BY of field names of the result ("PDate DESC", "PSecIndex,PPointNumber"); an
    /// open list is read again. False (errorText) for anything else or when the read failed.
    bool setSort(const QString &sort) override;
    QString sort() const override { return m_sort; }
    /// Reads in batches through the named connection (opened by the data module on the same
    /// file); without one the list is read whole through the program's connection.
    void setReadConnection(const QString &connectionName) { m_readConnection = connectionName; }
    QString readConnection() const { return m_readConnection; }
    /// The table whose rows the list shows one-to-one (TMeasure for the joined run list):
    /// deletes go to it alone, by the key field.
    void setUniqueTable(const QString &table) { m_uniqueTable = table; }

    /// Runs the query; the first batch of rows is read. Empty string or the engine's message
    /// (closed then).
    QString open() override;
    void close() override;
    bool refresh() override;

    bool canDelete() const override { return isOpen() && !m_uniqueTable.isEmpty() && !isEmpty(); }
    /// Deletes the current row from the unique table (its dependent archive rows go with it),
    /// then reads again; the row that took its place becomes current.
    bool deleteCurrent() override;
    /// Deletes these rows in one write transaction (all or none), then reads again. False
    /// only when nothing was deleted: a read after the delete that fails is told on its own.
    bool deleteRows(const QList<int> &rows);
    /// Deletes every row of the list, also those not yet read, with one statement (all or
    /// none), then reads again. A row another program added after the list was read is not
    /// one the user saw, and stays.
    bool deleteAll();

protected:
    bool fetchTo(int row) override;

private:
    QString statement(bool ordered = true) const;
    /// The values of the statement's '?'s: the condition's, then the master's key.
    QVariantList boundValues() const;
    QSqlDatabase readDatabase() const;
    QString runQuery();
    void followMaster();
    bool reread(const QVariant &key, int oldRow);
    void rereadAfterDelete(int row);

    QSqlDatabase m_db;
    ReadModel *m_model;
    QString m_select, m_where, m_sort, m_orderBy, m_uniqueTable;
    QVariantList m_values;
    DataSet *m_master = nullptr;
    QString m_linkField, m_masterField;
    QString m_readConnection;
    QVariant m_keyLimit; ///< the unique table's largest key when the list was read
};

} // namespace base
