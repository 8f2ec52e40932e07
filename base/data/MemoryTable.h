// A table that lives in memory only: the rows of a protocol's table (RxMD) and the copied
// test points (RxCopy). Open for the whole run of the program; emptied by its users.
#pragma once

#include "base/data/DataSet.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>

namespace base {

class MemoryModel;

class MemoryTable : public DataSet
{
    Q_OBJECT
public:
    explicit MemoryTable(const QString &name, QObject *parent = nullptr);
    ~MemoryTable() override;

    /// The columns; any rows are dropped.
    void setFields(const QStringList &fields);

    QAbstractItemModel *model() override;
    int rowCount() const override { return int(m_rows.size()); }
    QStringList fieldNames() const override { return m_fields; }
    QVariant value(int row, const QString &field) const override;

    QString open() override; ///< empty and ready
    void close() override;   ///< rows dropped
    bool refresh() override { return true; }

    /// Drops every row.
    void clear();
    /// Appends a row of named values (fields not named stay NULL); it becomes current.
    /// False, nothing appended, when the table is closed or a name is not one of its fields.
    bool append(const QVariantMap &values);
    bool setValue(int row, const QString &field, const QVariant &value);

private:
    friend class MemoryModel;
    MemoryModel *m_model;
    QStringList m_fields;
    QList<QVariantList> m_rows;
};

} // namespace base
