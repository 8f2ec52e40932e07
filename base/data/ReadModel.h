// The rows of a ReadDataSet as its grids show them: the texts of the regional format, check
// boxes for flags and the dataset's titles over the rows read so far; more rows are read
// from the list's RowSource as a grid scrolls to them.
#pragma once

#include "base/data/RowSource.h"

#include <memory>

#include <QAbstractTableModel>
#include <QList>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

namespace base {

class ReadDataSet;

class ReadModel : public QAbstractTableModel
{
public:
    explicit ReadModel(ReadDataSet &ds);
    ~ReadModel() override;

    /// Shows the rows of `source` (read through `driver`) from its first batch on; nothing
    /// for null.
    void setSource(std::unique_ptr<RowSource> source, const QSqlDriver *driver = nullptr);
    /// Lets go of the statement; the rows read so far stay shown.
    void finish();
    /// The engine's failure while reading, if any.
    QSqlError lastError() const { return m_error; }

    /// The columns by the schema's names (the server folds them to lower case).
    const QStringList &names() const { return m_names; }
    /// The stored value (null for a row or column not there).
    QVariant stored(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

private:
    bool isFlag(int column) const { return m_flags.value(column); }
    bool readBatch(QList<QVariantList> &rows);
    /// Once a statement, not on every cell painted.
    void readNames(const QSqlDriver *driver);

    ReadDataSet &m_ds;
    std::unique_ptr<RowSource> m_source;
    QList<QVariantList> m_rows;
    QSqlRecord m_record;
    QSqlError m_error;
    QStringList m_names;
    QList<bool> m_flags;
};

} // namespace base
