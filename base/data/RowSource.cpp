#include "base/data/RowSource.h"

#include "common/Database.h"
#include "common/SqlDialect.h"

#include <QSqlQuery>

namespace base {

namespace {

/// One statement read forward: the file's lists, and on either engine a list read whole.
class StatementRows : public RowSource
{
public:
    explicit StatementRows(const QSqlDatabase &db) : m_query(db)
    {
        // The file's engine steps through its rows; the server's driver holds a whole result
        // anyway (row by row it loses the rows when the connection runs another statement).
        m_query.setForwardOnly(!dialect::onServer(db));
    }
    ~StatementRows() override { finish(); }

    bool start(const QString &statement, const QVariantList &values)
    {
        if (!m_query.prepare(statement))
            return fail(m_query.lastError());
        for (const QVariant &v : values)
            m_query.addBindValue(dialect::bindable(v));
        if (!m_query.exec())
            return fail(m_query.lastError());
        m_record = m_query.record();
        return true;
    }

    bool read(int count, QList<QVariantList> &rows) override
    {
        for (int n = 0; n < count && !m_atEnd; ++n) {
            if (!m_query.next()) {
                m_atEnd = true;
                if (m_query.lastError().isValid())
                    return fail(m_query.lastError());
                break;
            }
            QVariantList row;
            row.reserve(m_record.count());
            for (int c = 0; c < m_record.count(); ++c)
                row << m_query.value(c);
            rows << std::move(row);
        }
        return true;
    }

    void finish() override
    {
        m_atEnd = true;
        if (m_query.isActive())
            m_query.finish();
    }

private:
    QSqlQuery m_query;
};

/// A server cursor in a read transaction of the list's own connection.
class CursorRows : public RowSource
{
public:
    explicit CursorRows(const QSqlDatabase &db) : m_db(db) {}
    ~CursorRows() override { finish(); }

    bool start(const QString &statement, const QVariantList &values)
    {
        if (!m_db.transaction())
            return fail(m_db.lastError());
        m_open = true;
        // The server does not prepare a DECLARE: the values go in as the driver writes its
        // literals, which is what it does for the statements it prepares too.
        QVariantList bound;
        for (const QVariant &v : values)
            bound << dialect::bindable(v);
        QSqlQuery declare(m_db);
        if (!declare.exec(QStringLiteral("DECLARE list_rows NO SCROLL CURSOR FOR ")
                          + dialect::withValues(m_db.driver(), statement, bound)))
            return fail(declare.lastError());
        // The columns come with the first batch; a list asks for it at once.
        return true;
    }

    bool read(int count, QList<QVariantList> &rows) override
    {
        if (m_atEnd)
            return true;
        QSqlQuery fetch(m_db); // a batch is small: one result, not row by row
        if (!fetch.exec(QStringLiteral("FETCH FORWARD %1 FROM list_rows").arg(count)))
            return fail(fetch.lastError());
        m_record = fetch.record();
        int n = 0;
        for (; fetch.next(); ++n) {
            QVariantList row;
            row.reserve(m_record.count());
            for (int c = 0; c < m_record.count(); ++c)
                row << fetch.value(c);
            rows << std::move(row);
        }
        if (fetch.lastError().isValid())
            return fail(fetch.lastError());
        if (n < count)
            finish();
        return true;
    }

    void finish() override
    {
        m_atEnd = true;
        if (!m_open)
            return;
        m_open = false;
        // Ending the transaction closes the cursor; nothing was written in it.
        m_db.rollback();
    }

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace

std::unique_ptr<RowSource> RowSource::open(const QSqlDatabase &db, const QString &statement,
                                           const QVariantList &values, bool inBatches, QString &failure)
{
    std::unique_ptr<RowSource> rows;
    bool started = false;
    if (inBatches && dialect::onServer(db)) {
        auto cursor = std::make_unique<CursorRows>(db);
        started = cursor->start(statement, values);
        rows = std::move(cursor);
    } else {
        auto query = std::make_unique<StatementRows>(db);
        started = query->start(statement, values);
        rows = std::move(query);
    }
    if (started)
        return rows;
    failure = Database::engineMessage(rows->error());
    return nullptr;
}

} // namespace base
