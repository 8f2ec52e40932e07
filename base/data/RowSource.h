// Where a list of the archive gets its rows, a batch at a time as its grid scrolls.
//
// The file's engine hands out the rows of a statement as they are asked for. The server's
// driver would read a whole result into memory before the first row is shown (ten million
// results of a query over the archive), so on the server a list read in batches goes
// through a cursor of its own read connection: the rows come a batch per FETCH, in one read
// transaction that keeps the archive as it was when the list was read, as the file does.
#pragma once

#include <memory>

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

namespace base {

class RowSource
{
public:
    /// The rows of `statement` with `values` bound to its '?'s in order. `inBatches`: read
    /// as asked for (the list has a connection of its own); otherwise the caller reads it
    /// whole. Null with `failure` set when the engine refused the statement.
    static std::unique_ptr<RowSource> open(const QSqlDatabase &db, const QString &statement,
                                           const QVariantList &values, bool inBatches, QString &failure);
    virtual ~RowSource() = default;

    /// The result's columns, known once the statement ran.
    const QSqlRecord &record() const { return m_record; }
    bool atEnd() const { return m_atEnd; }
    /// Up to `count` further rows appended to `rows`; false when the engine failed (error()),
    /// which also ends the rows.
    virtual bool read(int count, QList<QVariantList> &rows) = 0;
    QSqlError error() const { return m_error; }
    /// Lets go of the statement and of the read transaction; no more rows after it.
    virtual void finish() = 0;

protected:
    /// Keeps the engine's failure and ends the rows; false.
    bool fail(const QSqlError &error)
    {
        m_error = error;
        finish();
        return false;
    }

    QSqlRecord m_record;
    bool m_atEnd = false;
    QSqlError m_error;
};

} // namespace base
