// Many rows into one table inside an open write transaction, as fast as each engine allows:
// on the file straight through the engine's C interface (EngineStatement), a row at a time;
// on the server in statements of many rows each, since a round trip per row would cost more
// than the rows, its values written in as the driver writes literals. There a row's key is taken beforehand from the table's own counter, so even
// the rows whose key is needed wait for a full statement; the server checks the links between
// the rows when the transaction commits. flush() sends what waits and must come before the
// commit, the writers of the tables in the order their rows link to each other.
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
    /// One row, values in the order of the columns; key() is its PIndex then.
    bool insert(const QVariantList &values);
    qint64 key() const { return m_key; }
    /// One row whose key nobody needs.
    bool append(const QVariantList &values);
    /// Sends what waits.
    bool flush();
    /// The engine's words for the last failure, in Russian where known; never empty after one.
    QString error() const { return m_error; }

private:
    /// Rows of one shape waiting for the server: with their reserved key or without one.
    struct Pending
    {
        QStringList columns;
        QVariantList values; ///< flat, row after row
    };
    QString statement(const QStringList &columns, qsizetype rows) const;
    bool add(Pending &pending, const QVariantList &values);
    bool send(Pending &pending);
    bool fail(const QString &error);

    QSqlDatabase m_db;
    QString m_table;
    QStringList m_columns;
    bool m_server;
    std::unique_ptr<EngineStatement> m_file;
    Pending m_keyed, m_plain;
    QList<qint64> m_keys; ///< server: keys reserved and not yet given
    qint64 m_key = 0;
    QString m_error;
};
