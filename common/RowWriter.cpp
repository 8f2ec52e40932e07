#include "common/RowWriter.h"

#include "common/Database.h"
#include "common/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

/// Rows a statement on the server carries: few enough to stay far below its limit of
/// parameters, many enough that the round trips stop mattering.
constexpr qsizetype RowsPerStatement = 500;

QVariant forServer(const QVariant &v)
{
    return dialect::bindable(v);
}

} // namespace

RowWriter::RowWriter(const QSqlDatabase &db, QString table, QStringList columns)
    : m_db(db), m_table(std::move(table)), m_columns(std::move(columns)), m_server(dialect::onServer(db))
{
}

RowWriter::~RowWriter() = default;

QString RowWriter::statement(qsizetype rows) const
{
    QStringList marks(m_columns.size(), QStringLiteral("?"));
    const QString row = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList values(rows, row);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(m_table, m_columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

bool RowWriter::fail(const QString &error)
{
    m_error = error.isEmpty() ? QStringLiteral("database error") : error;
    return false;
}

bool RowWriter::prepare()
{
    if (m_server)
        return true; // the server's statements are made as the rows come
    m_file = std::make_unique<EngineStatement>(m_db);
    return m_file->prepare(statement(1)) || fail(m_file->error());
}

bool RowWriter::insert(const QVariantList &values)
{
    if (!m_server) {
        if (!m_file->exec(values))
            return fail(m_file->error());
        m_key = m_file->lastInsertId();
        return true;
    }
    QSqlQuery q(m_db);
    if (!q.prepare(dialect::returningKey(m_db, statement(1))))
        return fail(Database::engineMessage(q.lastError()));
    for (const QVariant &v : values)
        q.addBindValue(forServer(v));
    if (!q.exec())
        return fail(Database::engineMessage(q.lastError()));
    m_key = dialect::insertedKey(q).toLongLong();
    return true;
}

bool RowWriter::append(const QVariantList &values)
{
    if (!m_server)
        return m_file->exec(values) || fail(m_file->error());
    for (const QVariant &v : values)
        m_pending << forServer(v);
    return m_pending.size() < RowsPerStatement * m_columns.size() || flush();
}

bool RowWriter::flush()
{
    if (!m_server || m_pending.isEmpty())
        return true;
    QSqlQuery q(m_db);
    if (!q.prepare(statement(m_pending.size() / m_columns.size())))
        return fail(Database::engineMessage(q.lastError()));
    for (const QVariant &v : std::as_const(m_pending))
        q.addBindValue(v);
    m_pending.clear();
    return q.exec() || fail(Database::engineMessage(q.lastError()));
}
