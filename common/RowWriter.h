// Many rows into one table inside an open write transaction, as fast as each engine allows:
// on the file straight through the engine's C interface (EngineStatement); on the server in
// statements of many rows each, since a round trip per row would cost more than the rows.
// Rows whose key is needed (insert()) go at once; the others (append()) may wait until
// flush(), which must come before the transaction commits.
#pragma once

#include "common/EngineStatement.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class RowWriter
{
public:
    RowWriter(const QSqlDatabase &db, QString table, QStringList columns);
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    /// False with error() when the statement cannot be prepared.
    bool prepare();
    /// One row now, values in the order of the columns; key() is its PIndex then.
    bool insert(const QVariantList &values);
    qint64 key() const { return m_key; }
    /// One row whose key nobody needs.
    bool append(const QVariantList &values);
    /// Sends what append() collected.
    bool flush();
    /// The engine's words for the last failure, in Russian where known; never empty after one.
    QString error() const { return m_error; }

private:
    QString statement(qsizetype rows) const;
    bool fail(const QString &error);

    QSqlDatabase m_db;
    QString m_table;
    QStringList m_columns;
    bool m_server;
    std::unique_ptr<EngineStatement> m_file;
    QVariantList m_pending; ///< server: rows appended and not yet sent, flat
    qint64 m_key = 0;
    QString m_error;
};
