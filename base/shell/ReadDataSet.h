// A read-only list over one SELECT of our own, for the archive: the runs, the positions of
// the current run, the results of the current position, the lists the query builder offers
// and its result. An archive can hold a million runs, so nothing here reads a whole table:
// the rows come in batches as the grid scrolls, the order is the database's (ORDER BY on
// indexed fields), and a detail is read again by its master's current key through an index.
// Rows can be deleted from the one table the list stands for.
#pragma once

#include "base/shell/DataSet.h"

#include <QSqlDatabase>
#include <QVariantList>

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
    /// More rows are there to be read.
    bool canFetchMore() const;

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
    bool setSort(const QString &sort);
    QString sort() const { return m_sort; }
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
    /// Deletes these rows in one write transaction (all or none), then reads again.
    bool deleteRows(const QList<int> &rows);

protected:
    bool fetchTo(int row) override;

private:
    QString statement() const;
    QString runQuery();
    void followMaster();
    bool reread(const QVariant &key, int oldRow);

    QSqlDatabase m_db;
    ReadModel *m_model;
    QString m_select, m_where, m_sort, m_orderBy, m_uniqueTable;
    QVariantList m_values;
    DataSet *m_master = nullptr;
    QString m_linkField, m_masterField;
};

} // namespace base
