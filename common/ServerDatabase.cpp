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
    return {QStringLiteral("SET lock_timeout = %1").arg(LockWaitMs), QStringLiteral("SET client_min_messages = WARNING")};
}

std::optional<QString> connect(const ServerAddress &address, const QString &connectionName)
{
    std::optional<QString> failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        if (!db.isValid()) {
            failure = QStringLiteral("Драйвер PostgreSQL для Qt не установлен (пакет libqt6sql6-psql)");
        } else {
            db.setHostName(address.host);
            db.setPort(address.port);
            db.setDatabaseName(address.database);
            db.setUserName(address.user);
            db.setConnectOptions(QStringLiteral("connect_timeout=5;application_name=TK710"));
            if (!db.open()) {
                failure = QStringLiteral("Сервер базы данных %1 недоступен: %2")
                              .arg(address.displayText(), db.lastError().text().trimmed());
            } else {
                QSqlQuery q(db);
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
    if (!q.exec(QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                               "WHERE table_schema = current_schema() ORDER BY table_name, ordinal_position"))) {
        if (failure)
            *failure = Database::engineMessage(q.lastError());
        return std::nullopt;
    }
    QHash<QString, QStringList> present; // the server folds the names to lower case
    while (q.next())
        present[q.value(0).toString()] << q.value(1).toString();
    QStringList found;
    for (const SchemaCheck::Table &table : SchemaCheck::expectedTables()) {
        const auto it = present.constFind(table.name.toLower());
        if (it == present.constEnd()) {
            found << QStringLiteral("В базе данных нет таблицы %1").arg(table.name);
            continue;
        }
        SchemaCheck::compareColumns(table, *it, &found);
    }
    return found;
}

QStringList presentTables(const QSqlDatabase &db)
{
    const QStringList tables = db.tables();
    QStringList present;
    for (const SchemaCheck::Table &table : SchemaCheck::expectedTables())
        if (tables.contains(table.name, Qt::CaseInsensitive))
            present << table.name;
    return present;
}

std::optional<QString> open(const ServerAddress &address, const QString &connectionName)
{
    if (std::optional<QString> failure = connect(address, connectionName))
        return failure;
    QString why;
    std::optional<QStringList> found = mismatches(QSqlDatabase::database(connectionName, false), &why);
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
                if (!q.exec(QString::fromLatin1(link.sql)) || !q.next())
                    *problems << Database::engineMessage(q.lastError());
                else if (q.value(0).toLongLong() > 0)
                    *problems << QStringLiteral("%1: %2").arg(QString::fromUtf8(link.what)).arg(q.value(0).toLongLong());
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return problems->isEmpty();
}

} // namespace ServerDatabase
