/*
 * Runs one prepared statement directly on the sqlite3 handle behind a Qt connection. The
 * constructor takes that handle, prepare compiles a statement in place of any earlier one, and
 * exec binds one row of values and steps once. Every failure goes through fail, which stores the
 * engine's message translated by Database::inRussian.
 */
#include "common/EngineStatement.h"

#include "common/Database.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

EngineStatement::EngineStatement(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Only the engine's own driver reports this type name; for any other driver m_db stays null
    // and every prepare fails.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_db = *static_cast<sqlite3 *const *>(handle.constData());
}

EngineStatement::~EngineStatement()
{
    sqlite3_finalize(m_statement);
}

bool EngineStatement::fail(const char *fallback)
{
    const char *message = m_db ? sqlite3_errmsg(m_db) : nullptr;
    m_error = QString::fromUtf8(message && *message ? message : fallback).trimmed();
    if (m_error.isEmpty())
        m_error = QStringLiteral("database error");
    // Without a connection the code passed is 0, so only the message text is translated.
    m_error = Database::inRussian(m_db ? sqlite3_extended_errcode(m_db) : 0, m_error);
    return false;
}

bool EngineStatement::prepare(const QString &sql)
{
    if (!m_db)
        return fail("not a database connection");
    // A second prepare drops the earlier statement, so one object holds one statement at a time.
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
        return fail("cannot prepare the statement");
    return true;
}

bool EngineStatement::exec(const QVariantList &values)
{
    if (!m_statement)
        return fail("no statement");
    sqlite3_reset(m_statement); // every parameter is bound anew below
    int rc = SQLITE_OK;
    m_texts.clear(); // texts converted here live until the row is stored
    for (int i = 0; i < values.size() && rc == SQLITE_OK; ++i) {
        const QVariant &v = values.at(i);
        const int at = i + 1;
        // Nullness is checked before the type, so a null QVariant of any type binds NULL.
        if (v.isNull()) {
            rc = sqlite3_bind_null(m_statement, at);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_statement, at, v.toDouble());
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // Flags are stored as 0 or 1.
            rc = sqlite3_bind_int64(m_statement, at, v.toLongLong());
            break;
        case QMetaType::QByteArray: {
            const QByteArray &text = *static_cast<const QByteArray *>(v.constData());
            // SQLITE_STATIC makes the engine read the caller's buffer without copying it, which is
            // why `values` must outlive the call.
            rc = sqlite3_bind_text(m_statement, at, text.constData(), int(text.size()), SQLITE_STATIC);
            break;
        }
        default: {
            // In the database's own encoding, so the engine stores it without converting.
            m_texts.push_back(v.toString().toUtf8());
            // std::list keeps earlier buffers at their addresses when later ones are added.
            const QByteArray &text = m_texts.back();
            rc = sqlite3_bind_text(m_statement, at, text.constData(), int(text.size()), SQLITE_STATIC);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        return fail("cannot bind a value");
    // A statement that yields a row stops at SQLITE_ROW and counts as a failure here.
    if (sqlite3_step(m_statement) != SQLITE_DONE) {
        fail("cannot write the row");
        // fail runs first so the stored message is the step's; the reset then lets the statement
        // run again.
        sqlite3_reset(m_statement);
        return false;
    }
    return true;
}

qint64 EngineStatement::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}
