#include "common/SchemaCheck.h"

#include "common/DatabaseInit.h"

#include <QHash>

#include <algorithm>

#include <sqlite3.h>

namespace SchemaCheck {

namespace {

/// A prepared statement finalized when it goes.
struct Statement
{
    sqlite3_stmt *st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

QString text(sqlite3_stmt *st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)));
}

QString corrupt(const QString &what)
{
    return QStringLiteral("Файл базы данных поврежден: ") + what;
}

/// Why the engine failed: a damaged page is said so, anything else ("file is not a database")
/// in the engine's own words.
QString engineFailure(sqlite3 *db)
{
    const QString words = QString::fromUtf8(sqlite3_errmsg(db));
    return (sqlite3_extended_errcode(db) & 0xff) == SQLITE_CORRUPT ? corrupt(words) : words;
}

/// The first column of every row of `sql` (with `parameter` bound when not null); nullopt
/// and `failure` when the engine fails.
std::optional<QStringList> column(sqlite3 *db, const char *sql, const QString &parameter, QString *failure)
{
    Statement s;
    if (sqlite3_prepare_v2(db, sql, -1, &s.st, nullptr) != SQLITE_OK) {
        *failure = engineFailure(db);
        return std::nullopt;
    }
    const QByteArray bound = parameter.toUtf8();
    if (!parameter.isNull())
        sqlite3_bind_text(s.st, 1, bound.constData(), int(bound.size()), SQLITE_STATIC);
    QStringList values;
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW)
        values << text(s.st, 0);
    if (rc != SQLITE_DONE) {
        *failure = engineFailure(db);
        return std::nullopt;
    }
    return values;
}

std::optional<QStringList> columnsOf(sqlite3 *db, const QString &table, QString *failure)
{
    return column(db, "SELECT name FROM pragma_table_info(?1)", table, failure);
}

/// The tables `statements` make, each read back from a database in memory made by them.
QList<Table> readSchema(const QStringList &statements)
{
    QList<Table> tables;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        bool created = true;
        for (const QString &statement : statements)
            created = created && sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        QString failure;
        for (const QString &name : DatabaseInit::tableNames(statements)) {
            const std::optional<QStringList> columns = created ? columnsOf(db, name, &failure) : std::nullopt;
            const std::optional<QStringList> types =
                created ? column(db, "SELECT type FROM pragma_table_info(?1)", name, &failure) : std::nullopt;
            if (!columns || columns->isEmpty() || !types) {
                tables.clear();
                break;
            }
            tables.append({name, *columns, *types});
        }
    }
    sqlite3_close(db);
    return tables;
}

/// Where each name stands, by the engine's rule: names differ only beyond letter case.
QHash<QString, qsizetype> positions(const QStringList &names)
{
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < names.size(); ++i)
        at.insert(names.at(i).toLower(), i);
    return at;
}

// The programs write and read their columns by name, but some lists are read whole
// ("SELECT *") and their grids and exports show the columns as they are stored, so a column
// out of its place is refused. A later version adds columns at the end of a table (where the
// engine puts an added column), and this one never needs to know them: columns after the
// schema's last one are left alone. A column of unknown purpose among the program's own is
// refused.
} // namespace

void compareColumns(const Table &want, const QStringList &have, QStringList *out)
{
    const QHash<QString, qsizetype> wanted = positions(want.columns);
    const QHash<QString, qsizetype> found = positions(have);
    QStringList present; // the schema's columns the file has, in the schema's order
    qsizetype last = -1; // where the last of them stands in the file
    for (const QString &name : want.columns) {
        const auto at = found.constFind(name.toLower());
        if (at == found.constEnd()) {
            *out << QStringLiteral("В таблице %1 нет столбца %2").arg(want.name, name);
            continue;
        }
        present << name;
        last = std::max(last, *at);
    }
    QStringList stored; // the same columns in the file's order
    for (const QString &name : have)
        if (wanted.contains(name.toLower()))
            stored << name;
    for (qsizetype i = 0; i < present.size(); ++i) {
        if (present.at(i).compare(stored.at(i), Qt::CaseInsensitive) != 0) {
            *out << QStringLiteral("Столбцы таблицы %1 не в том порядке: на месте столбца %2 стоит %3")
                        .arg(want.name, present.at(i), stored.at(i));
            break;
        }
    }
    for (qsizetype i = 0; i < last; ++i)
        if (!wanted.contains(have.at(i).toLower()))
            *out << QStringLiteral("В таблице %1 посторонний столбец %2 стоит среди столбцов программы")
                        .arg(want.name, have.at(i));
}

const Table *expectedTable(const QString &name)
{
    for (const QList<Table> *tables : {&expectedTables(), &registerTables()})
        for (const Table &table : *tables)
            if (table.name.compare(name, Qt::CaseInsensitive) == 0)
                return &table;
    return nullptr;
}

const QList<Table> &expectedTables()
{
    static const QList<Table> tables = readSchema(DatabaseInit::schemaStatements());
    return tables;
}

const QList<Table> &registerTables()
{
    // The register's tables link to the schema's, which must be there for them.
    static const QList<Table> tables = [] {
        const QList<Table> all = readSchema(DatabaseInit::schemaStatements() + DatabaseInit::registerStatements());
        return all.mid(expectedTables().size());
    }();
    return tables;
}

std::optional<QStringList> mismatches(sqlite3 *db, QString *failure)
{
    const QList<Table> &schema = expectedTables();
    if (schema.isEmpty()) {
        *failure = QStringLiteral("Описание таблиц базы данных в программе не читается");
        return std::nullopt;
    }
    const std::optional<QStringList> tables =
        column(db, "SELECT name FROM sqlite_master WHERE type = 'table'", QString(), failure);
    if (!tables)
        return std::nullopt;
    const QHash<QString, qsizetype> present = positions(*tables);
    QStringList out;
    for (const Table &want : schema) {
        if (!present.contains(want.name.toLower())) {
            out << QStringLiteral("В базе данных нет таблицы %1").arg(want.name);
            continue;
        }
        const std::optional<QStringList> have = columnsOf(db, want.name, failure);
        if (!have)
            return std::nullopt;
        compareColumns(want, *have, &out);
    }
    return out;
}

std::optional<QString> damage(sqlite3 *db)
{
    QString failure;
    // One problem is enough to refuse the file; the check stops at it.
    const std::optional<QStringList> found = column(db, "PRAGMA quick_check(1)", QString(), &failure);
    if (!found)
        return (sqlite3_extended_errcode(db) & 0xff) == SQLITE_CORRUPT ? failure : corrupt(failure);
    if (found->size() == 1 && found->first() == QLatin1String("ok"))
        return std::nullopt;
    // "*** in database main ***" heads the engine's first finding; what follows says it.
    QStringList lines = found->value(0).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("***")); });
    return corrupt(lines.isEmpty() ? found->value(0) : lines.join(QLatin1String("; ")));
}

} // namespace SchemaCheck
