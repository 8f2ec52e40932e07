// A prepared statement run straight on the database engine beneath a Qt connection, for
// writes of many rows: Qt's binding names every positional value anew on each row, which
// costs more than the engine takes to store it. The statement runs on the connection's own
// handle, so it is part of whatever transaction the connection has open.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <list>

struct sqlite3;
struct sqlite3_stmt;

class EngineStatement
{
public:
    explicit EngineStatement(const QSqlDatabase &db);
    ~EngineStatement();
    EngineStatement(const EngineStatement &) = delete;
    EngineStatement &operator=(const EngineStatement &) = delete;

    /// False with error() when the statement cannot be prepared (or the connection is not
    /// one of the engine's).
    bool prepare(const QString &sql);
    /// Binds `values` in order (NULL, numbers, flags, texts; a QByteArray is a text already in
    /// UTF-8) and runs the statement once. `values` must outlive the call.
    bool exec(const QVariantList &values);
    /// The key the last insert on this connection was given.
    qint64 lastInsertId() const;
    /// The engine's words for the last failure; never empty after one.
    QString error() const { return m_error; }

private:
    bool fail(const char *fallback);
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QString m_error;
    std::list<QByteArray> m_texts; ///< stable addresses while the row is stored
};
