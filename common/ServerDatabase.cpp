/*
 * Opens and checks the archive on a PostgreSQL server through Qt's QPSQL driver. connect() only
 * opens a named connection and runs the session settings; open() adds the bench schema check and
 * the table check, and closes the connection on any refusal. mismatches() reads every column the
 * connection's search path reaches and compares the tables with SchemaCheck's list, using the same
 * compareColumns() as the file check. check() uses a connection of its own, then counts each
 * table's rows and looks for broken links the programs keep themselves.
 */
#include "common/ServerDatabase.h"

#include "common/Database.h"
#include "common/SchemaCheck.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace ServerDatabase {

namespace {

/// As long as a write on the file waits for a busy database before it fails.
constexpr int LockWaitMs = 5000;

} // namespace

QStringList sessionSettings()
{
    // lock_timeout makes a write on locked rows fail after 5000 ms; client_min_messages keeps the
    // server's notices below warnings from reaching the client.
    return {QStringLiteral("SET lock_timeout = %1").arg(LockWaitMs), QStringLiteral("SET client_min_messages = WARNING")};
}

std::optional<QString> connect(const ServerAddress &address, const QString &connectionName)
{
    std::optional<QString> failure;
    {
        // The handle lives in this inner block so that it is gone before removeDatabase() below,
        // which needs no copy of the connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        if (!db.isValid()) {
            failure = QStringLiteral("Драйвер PostgreSQL для Qt не установлен (пакет libqt6sql6-psql)");
        } else {
            db.setHostName(address.host);
            db.setPort(address.port);
            db.setDatabaseName(address.database);
            db.setUserName(address.user);
            // A bench's own working tables come first, the lab's shared ones after them; as an
            // option of the connection, so that every copy of it (the lists' reading
            // connections, the exports') finds the same tables.
            QString options = QStringLiteral("connect_timeout=5;application_name=TK710");
            // With bench "b1" the search path becomes bench_b1,public, so the bench's tables
            // shadow the lab's ones of the same name.
            if (const QString schema = address.benchSchema(); !schema.isEmpty())
                options += QStringLiteral(";options=-csearch_path=%1,public").arg(schema);
            db.setConnectOptions(options);
            if (!db.open()) {
                failure = QStringLiteral("Сервер базы данных %1 недоступен: %2")
                              .arg(address.displayText(), db.lastError().text().trimmed());
            } else {
                QSqlQuery q(db);
                // Runs the settings in order and stops at the first that fails; the connection is
                // then closed and removed.
                for (const QString &setting : sessionSettings())
                    if (!failure && !q.exec(setting))
                        failure = Database::engineMessage(q.lastError());
            }
            if (failure)
                db.close();
        }
    }
    if (failure)
        QSqlDatabase::removeDatabase(connectionName);
    return failure;
}

std::optional<QStringList> mismatches(const QSqlDatabase &db, QString *failure)
{
    QSqlQuery q(db);
    // Each table as the connection finds it: a bench's working tables in its own schema, the
    // rest in the lab's.
    if (!q.exec(QStringLiteral("SELECT table_name, column_name, table_schema FROM information_schema.columns "
                               "WHERE table_schema = ANY (current_schemas(false)) "
                               "ORDER BY array_position(current_schemas(false), table_schema::name), table_name, "
                               "ordinal_position"))) {
        if (failure)
            *failure = Database::engineMessage(q.lastError());
        return std::nullopt;
    }
    QHash<QString, QStringList> present; // the server folds the names to lower case
    QHash<QString, QString> schemaOf;
    while (q.next()) {
        const QString table = q.value(0).toString();
        // The first schema seen for a table wins: if TableStend is in bench_b1 and public,
        // public's columns are skipped.
        if (schemaOf.value(table, q.value(2).toString()) != q.value(2).toString())
            continue; // the same name further down the search path: not the one used
        schemaOf.insert(table, q.value(2).toString());
        present[table] << q.value(1).toString();
    }
    QStringList found;
    for (const SchemaCheck::Table &table : SchemaCheck::expectedTables()) {
        // Looked up lower-cased, since the keys come folded from the server.
        const auto it = present.constFind(table.name.toLower());
        if (it == present.constEnd()) {
            found << QStringLiteral("В базе данных нет таблицы %1").arg(table.name);
            continue;
        }
        SchemaCheck::compareColumns(table, *it, &found);
    }
    return found;
}

std::optional<QString> open(const ServerAddress &address, const QString &connectionName)
{
    if (std::optional<QString> failure = connect(address, connectionName))
        return failure;
    // Checked again because an address from load() is never validated.
    if (!address.bench.isEmpty() && !ServerAddress::isBenchName(address.bench)) {
        Database::close(connectionName);
        return QStringLiteral("Имя установки «%1» в настройке сервера не годится: латинские буквы, цифры и «_»")
            .arg(address.bench);
    }
    if (const QString schema = address.benchSchema(); !schema.isEmpty()) {
        // A bench never works in another bench's tables, nor in the lab's own by mistake.
        QSqlQuery q(QSqlDatabase::database(connectionName, false));
        // The bench's schema must already exist on the server, or the connection is closed and
        // refused.
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_namespace WHERE nspname = ?"));
        q.addBindValue(schema);
        if (!q.exec() || !q.next() || q.value(0).toInt() == 0) {
            Database::close(connectionName);
            return QStringLiteral("Установка %1 на сервере %2 не заведена (tk710-db init --server с bench=%1)")
                .arg(address.bench, address.displayText());
        }
    }
    QString why;
    std::optional<QStringList> found = mismatches(QSqlDatabase::database(connectionName, false), &why);
    // Only the first mismatch is named, with the total when there are more; e.g. 3 mismatches give
    // the first sentence and "всего несоответствий: 3".
    if (found && !found->isEmpty()) {
        why = found->first();
        if (found->size() > 1)
            why += QStringLiteral(" (всего несоответствий: %1, все их называет tk710-db check)").arg(found->size());
    }
    if (!found || !found->isEmpty()) {
        Database::close(connectionName);
        return QStringLiteral("База данных %1 не открыта. %2").arg(address.displayText(), why);
    }
    return std::nullopt;
}

bool check(const ServerAddress &address, QStringList *problems, QStringList *report)
{
    // A fixed name of its own, so the check never touches a connection the programs hold open.
    const QString connection = QStringLiteral("tk710-db-check-server");
    if (const std::optional<QString> failure = connect(address, connection)) {
        *problems << *failure;
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        QString why;
        if (const std::optional<QStringList> found = mismatches(db, &why))
            *problems << *found;
        else
            *problems << why;
        // Counts and link queries run only when the tables match, since they name the schema's
        // tables and columns.
        if (problems->isEmpty()) {
            QSqlQuery q(db);
            for (const SchemaCheck::Table &table : SchemaCheck::expectedTables())
                if (q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.name)) && q.next())
                    *report << QStringLiteral("%1: %2").arg(table.name).arg(q.value(0).toLongLong());
            // The links the database keeps itself (cascades) cannot break; these the programs keep.
            struct Link
            {
                const char *what, *sql;
            };
            static const Link links[] = {
                {"Точки теста без теста", "SELECT COUNT(*) FROM TTestPoint p WHERE NOT EXISTS (SELECT 1 FROM TTest t WHERE t.PIndex = p.PSecIndex)"},
                {"Прогоны с неизвестным типом", "SELECT COUNT(*) FROM TMeasure m WHERE m.PPointerTip <> 0 AND NOT EXISTS (SELECT 1 FROM TTip t WHERE t.PIndex = m.PPointerTip)"},
                {"Прогоны с неизвестным тестом", "SELECT COUNT(*) FROM TMeasure m WHERE m.PPointerTest <> 0 AND NOT EXISTS (SELECT 1 FROM TTest t WHERE t.PIndex = m.PPointerTest)"},
                {"Стенды с неизвестным типом", "SELECT COUNT(*) FROM TableStend s WHERE s.PPointTip <> 0 AND NOT EXISTS (SELECT 1 FROM TTip t WHERE t.PIndex = s.PPointTip)"},
            };
            for (const Link &link : links) {
                // A failed link query is itself a problem; a non-zero count is reported with its
                // description.
                if (!q.exec(QString::fromLatin1(link.sql)) || !q.next())
                    *problems << Database::engineMessage(q.lastError());
                else if (q.value(0).toLongLong() > 0)
                    *problems << QStringLiteral("%1: %2").arg(QString::fromUtf8(link.what)).arg(q.value(0).toLongLong());
            }
        }
        db.close();
    }
    // Removed only after the block has dropped the handle, and whether or not problems were found.
    QSqlDatabase::removeDatabase(connection);
    return problems->isEmpty();
}

} // namespace ServerDatabase
