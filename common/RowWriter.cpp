#include "common/RowWriter.h"

#include "common/Database.h"
#include "common/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

/// Rows a statement on the server carries: few enough to stay far below its limit of
/// parameters, many enough that the round trips stop mattering.
constexpr qsizetype RowsPerStatement = 500;
/// Keys reserved from the table's counter at a time.
constexpr int KeysPerReservation = 1000;

} // namespace

RowWriter::RowWriter(const QSqlDatabase &db, QString table, QStringList columns)
    : m_db(db), m_table(std::move(table)), m_columns(std::move(columns)), m_server(dialect::onServer(db))
{
    m_keyed.columns = QStringList{QStringLiteral("PIndex")} + m_columns;
    m_plain.columns = m_columns;
}

RowWriter::~RowWriter() = default;

QString RowWriter::statement(const QStringList &columns, qsizetype rows) const
{
    const QStringList marks(columns.size(), QStringLiteral("?"));
    const QString row = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(m_table, columns.join(QStringLiteral(", ")), QStringList(rows, row).join(QStringLiteral(", ")));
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
    return m_file->prepare(statement(m_columns, 1)) || fail(m_file->error());
}

bool RowWriter::insert(const QVariantList &values)
{
    if (!m_server) {
        if (!m_file->exec(values))
            return fail(m_file->error());
        m_key = m_file->lastInsertId();
        return true;
    }
    if (m_keys.isEmpty()) {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SELECT nextval(pg_get_serial_sequence('%1', 'pindex')) FROM generate_series(1, %2)")
                        .arg(m_table.toLower())
                        .arg(KeysPerReservation)))
            return fail(Database::engineMessage(q.lastError()));
        while (q.next())
            m_keys << q.value(0).toLongLong();
        if (m_keys.isEmpty())
            return fail(QStringLiteral("no keys for %1").arg(m_table));
    }
    m_key = m_keys.takeFirst();
    return add(m_keyed, QVariantList{m_key} + values);
}

bool RowWriter::append(const QVariantList &values)
{
    if (!m_server)
        return m_file->exec(values) || fail(m_file->error());
    return add(m_plain, values);
}

bool RowWriter::add(Pending &pending, const QVariantList &values)
{
    for (const QVariant &v : values)
        pending.values << dialect::bindable(v);
    return pending.values.size() < RowsPerStatement * pending.columns.size() || send(pending);
}

bool RowWriter::send(Pending &pending)
{
    if (pending.values.isEmpty())
        return true;
    const qsizetype rows = pending.values.size() / pending.columns.size();
    // The values go in as the driver writes its literals, which is what its prepared
    // statements send too, without the bookkeeping of thousands of bound values.
    QSqlQuery q(m_db);
    const bool done = q.exec(dialect::withValues(m_db.driver(), statement(pending.columns, rows), pending.values));
    pending.values.clear();
    return done || fail(Database::engineMessage(q.lastError()));
}

bool RowWriter::flush()
{
    return !m_server || (send(m_keyed) && send(m_plain));
}
