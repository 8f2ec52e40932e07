/*
 * Maps each ExportTarget to a save-dialog filter and writes a source's rows into the chosen file.
 * SQLite targets get a new table: the local engine makes it through ATTACH when the program's
 * database is local, and the rows are filled one by one over a separate connection when it is on a
 * server. Workbook targets get a new sheet, and dBASE and Paradox targets get a whole new file
 * named after the table. exportTo is the entry that picks the route, gathers the row count and
 * logs the outcome.
 */
#include "base/export/ExportTargets.h"

#include "base/export/DbfTable.h"
#include "base/export/ExportFiles.h"
#include "base/export/ExportRows.h"
#include "base/export/ParadoxTable.h"
#include "common/Database.h"
#include "common/LogCategories.h"
#include "common/SqlDialect.h"
#include "common/UTools.h"
#include "report/WorkbookSheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace base {

namespace {

// One row of Targets; exportTo indexes Targets by int(target), so the rows must stay in the order
// of ExportTarget.
struct TargetInfo
{
    ExportTarget target;
    const char *filter;
};

// "Pradox" is how the program has always spelled it in this list.
constexpr TargetInfo Targets[] = {
    {ExportTarget::Database, "SQLite (*.db)"},
    {ExportTarget::DBase3, "dBASE III (*.dbf)"},
    {ExportTarget::DBase4, "dBASE IV (*.dbf)"},
    {ExportTarget::Paradox3, "Pradox 3.x (*.db)"},
    {ExportTarget::Paradox4, "Pradox 4.x (*.db)"},
    {ExportTarget::Paradox5, "Pradox 5.x (*.db)"},
    {ExportTarget::Paradox7, "Pradox 7.x (*.db)"},
    {ExportTarget::Workbook, "Microsoft Excel (*.xlsx)"},
};

// Paradox targets fall to the default and share "db" with SQLite; exportFile uses this to append
// or replace a suffix.
QString extensionOf(ExportTarget t)
{
    switch (t) {
    case ExportTarget::Database: return QStringLiteral("db");
    case ExportTarget::Workbook: return QStringLiteral("xlsx");
    case ExportTarget::DBase3:
    case ExportTarget::DBase4: return QStringLiteral("dbf");
    default: return QStringLiteral("db");
    }
}

// Prepares the statement, binds the values to its ? marks in order and runs it. Returns the
// engine's message for the first step that fails and empty on success; nothing is read back.
QString runBound(QSqlDatabase &db, const QString &statement, const QVariantList &values)
{
    QSqlQuery q(db);
    if (!q.prepare(statement))
        return Database::engineMessage(q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return Database::engineMessage(q.lastError());
    return {};
}

/// The table made by the engine itself in the attached file, from the source's statement.
QString copyIntoDatabase(QSqlDatabase &db, const ExportSource &source, const QString &file, const QString &table,
                         qint64 *count)
{
    // The file is attached under the schema name "target" on the program's own connection, so
    // CREATE ... AS below reads the source and writes the file in one statement; SQLite creates a
    // missing file on attach.
    if (QString failure = runBound(db, QStringLiteral("ATTACH DATABASE ? AS target"), {file}); !failure.isEmpty())
        return failure;
    // replace works in place, so name keeps its doubled quotes for the COUNT query as well: a
    // table a"b becomes "a""b" in both statements.
    QString name = table;
    const QString created = runBound(db,
                                     QStringLiteral("CREATE TABLE target.\"%1\" AS %2")
                                         .arg(name.replace(u'"', QStringLiteral("\"\"")), source.statement()),
                                     source.values);
    if (created.isEmpty()) {
        QSqlQuery rows(db);
        // The count is read only after a successful create; if this query fails, count keeps the
        // caller's value.
        if (rows.exec(QStringLiteral("SELECT COUNT(*) FROM target.\"%1\"").arg(name)) && rows.next())
            *count = rows.value(0).toLongLong();
    }
    // Detach runs on every path once attach succeeded, so the connection is left without the
    // target schema; a create failure is reported ahead of a detach failure.
    const QString detached = runBound(db, QStringLiteral("DETACH DATABASE target"), {});
    return created.isEmpty() ? detached : created;
}

/// From the server the rows travel through the program: the statement's columns become the
/// new table's, in the file's own types, and its rows are inserted in one transaction.
QString copyFromServer(const QSqlDatabase &programDb, const ExportSource &source, const QString &file, const QString &table,
                       qint64 *count)
{
    // scan must succeed before columns() is used for the CREATE TABLE below; its failure text is
    // returned as is.
    ExportRows rows(programDb, source);
    if (QString failure = rows.scan(); !failure.isEmpty())
        return failure;
    const auto quoted = [](QString name) { return QLatin1Char('"') + name.replace(u'"', QStringLiteral("\"\"")) + QLatin1Char('"'); };
    QStringList columns, marks;
    for (const ExportColumn &c : rows.columns()) {
        // Kinds map to SQLite declared types; any other kind, such as Text, becomes VARCHAR.
        const char *type = c.kind == FieldKind::Integer ? "INTEGER"
                           : c.kind == FieldKind::Real  ? "DOUBLE"
                           : c.kind == FieldKind::Flag  ? "BOOLEAN"
                           : c.kind == FieldKind::DateTime ? "DATETIME"
                                                           : "VARCHAR";
        columns << quoted(c.name) + QLatin1Char(' ') + QLatin1String(type);
        marks << QStringLiteral("?");
    }
    // A fresh connection name on each call, because Qt keeps named connections in a global
    // registry; the third call uses "export-file-3".
    static int serial = 0;
    const QString name = QStringLiteral("export-file-%1").arg(++serial);
    QString failure;
    {
        // Everything that holds the connection lives in this block, so it is gone before
        // removeDatabase, as Qt requires for a connection no longer in use.
        QSqlDatabase target = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        target.setDatabaseName(file);
        if (!target.open())
            failure = Database::engineMessage(target.lastError());
        // Each later step runs only while failure is empty, so the first error stops the rest and
        // becomes the result; commit is reached only after every row was inserted.
        WriteTransaction transaction(target);
        if (failure.isEmpty() && !transaction.isActive())
            failure = transaction.error();
        if (failure.isEmpty())
            failure = runBound(target, QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table), columns.join(QStringLiteral(", "))), {});
        QSqlQuery insert(target);
        if (failure.isEmpty() &&
            !insert.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoted(table), marks.join(QStringLiteral(", ")))))
            failure = Database::engineMessage(insert.lastError());
        if (failure.isEmpty())
            failure = rows.forEach([&insert](const QVariantList &row) {
                for (int i = 0; i < row.size(); ++i) {
                    const QVariant &v = row[i];
                    // Non-null date-times are bound as the program's stored text form; every other
                    // value goes through dialect::bindable.
                    insert.bindValue(i, v.typeId() == QMetaType::QDateTime && !v.isNull()
                                            ? QVariant(storedDateTimeText(v.toDateTime()))
                                            : dialect::bindable(v));
                }
                return insert.exec() ? QString() : Database::engineMessage(insert.lastError());
            });
        if (failure.isEmpty() && !transaction.commit())
            failure = transaction.error();
    }
    QSqlDatabase::removeDatabase(name);
    *count = rows.handed();
    return failure;
}

QString exportToDatabase(const QSqlDatabase &programDb, const ExportSource &source, const QString &file, const QString &table,
                         qint64 *count)
{
    // SQLite takes even an empty name; a table needs one.
    if (table.isEmpty())
        return QStringLiteral("Не задано имя новой таблицы");
    // A failure to open this connection ends the export before any file is touched.
    ExportConnection connection(programDb);
    if (QString failure = connection.open(); !failure.isEmpty())
        return failure;
    // When dialect::onServer is true the rows pass through the program; otherwise the local engine
    // copies them via ATTACH on connection.db().
    const auto copy = [&](const QString &into) {
        return dialect::onServer(programDb) ? copyFromServer(programDb, source, into, table, count)
                                            : copyIntoDatabase(connection.db(), source, into, table, count);
    };
    if (QFileInfo::exists(file)) // the engine adds the table whole or not at all
        return copy(file);
    // A new database is made under a name of its own and appears complete.
    TempSibling temp(file);
    // An empty temp path means the sibling file could not be made; errorString says why.
    if (temp.path().isEmpty())
        return QStringLiteral("Файл %1 не записан: %2").arg(QDir::toNativeSeparators(file), temp.errorString());
    QString failure = copy(temp.path());
    // Removes a rollback journal SQLite may have left beside the temporary file, so none remains
    // next to the published file.
    QFile::remove(temp.path() + QStringLiteral("-journal"));
    // The temporary file is published only on success; publish reports its own failure through
    // failure.
    if (failure.isEmpty())
        temp.publish(&failure);
    return failure;
}

QStringList databaseTables(const QString &file, QString *error)
{
    // A separate connection name per call, as in copyFromServer, opened read-only so listing the
    // tables never alters the file.
    static int serial = 0;
    const QString name = QStringLiteral("export-tables-%1").arg(++serial);
    QStringList tables;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            *error = Database::engineMessage(db.lastError());
        } else {
            QSqlQuery q(db);
            // The escape makes the underscore literal: without it the pattern would also hide a
            // user table named sqlitedata, since _ matches any one character.
            if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                                       "ESCAPE '\\' ORDER BY name")))
                *error = Database::engineMessage(q.lastError()); // "file is not a database"
            // After a failed exec, next() yields nothing, so tables stays empty with error set.
            while (q.next())
                tables << q.value(0).toString();
        }
        // Closed inside the block so the handle and the query are gone before removeDatabase.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return tables;
}

QString exportToWorkbook(const QSqlDatabase &db, const ExportSource &source, const QString &file, const QString &sheet,
                         qint64 *count)
{
    // The sheet name is checked before any row is read, so a name the workbook rejects costs no
    // query.
    if (QString problem = reports::sheetNameProblem(sheet); !problem.isEmpty())
        return problem;
    ExportRows rows(db, source);
    if (QString failure = rows.scan(); !failure.isEmpty())
        return failure;
    reports::SheetTable table;
    for (const ExportColumn &c : rows.columns())
        table.titles << c.name;
    // writeSheet pulls the rows through this callback; rows is local here and outlives the call.
    table.rows = [&rows](const std::function<QString(const QVariantList &)> &put) { return rows.forEach(put); };
    // AddToWorkbook keeps the sheets already in a workbook at file.
    const QString failure = reports::writeSheet(file, sheet, table, reports::SheetTarget::AddToWorkbook);
    *count = rows.handed();
    return failure;
}

QString writeTableFile(const ExportRows &rows, ExportTarget target, const QString &file, const QString &name,
                       int *replaced)
{
    // Only dBASE and Paradox targets reach here from exportToTableFile; Database and Workbook fall
    // to the default and write nothing.
    switch (target) {
    case ExportTarget::DBase3: return dbf::write(rows, file, dbf::Version::III, replaced);
    case ExportTarget::DBase4: return dbf::write(rows, file, dbf::Version::IV, replaced);
    case ExportTarget::Paradox3: return paradox::write(rows, file, name, paradox::Version::V3, replaced);
    case ExportTarget::Paradox4: return paradox::write(rows, file, name, paradox::Version::V4, replaced);
    case ExportTarget::Paradox5: return paradox::write(rows, file, name, paradox::Version::V5, replaced);
    case ExportTarget::Paradox7: return paradox::write(rows, file, name, paradox::Version::V7, replaced);
    default: return {};
    }
}

QString exportToTableFile(const QSqlDatabase &db, const ExportSource &source, ExportTarget target, const QString &file,
                          int *replaced, qint64 *count)
{
    // The stem of the file names the Paradox table; the dBASE writer does not take it.
    const QString name = UTools::FileStem(file);
    // An existing file is refused before any row is read, so it is never overwritten.
    if (QFileInfo::exists(file))
        return QStringLiteral("Таблица \"%1\" уже существует: %2").arg(name, QDir::toNativeSeparators(file));
    ExportRows rows(db, source);
    if (QString failure = rows.scan(); !failure.isEmpty())
        return failure;
    const QString failure = writeTableFile(rows, target, file, name, replaced);
    *count = rows.handed();
    return failure;
}

} // namespace

QStringList exportFilters()
{
    QStringList filters;
    for (const TargetInfo &t : Targets)
        filters << QString::fromLatin1(t.filter);
    return filters;
}

std::optional<ExportTarget> exportTargetOfFilter(const QString &filter)
{
    for (const TargetInfo &t : Targets)
        if (filter == QLatin1String(t.filter))
            return t.target;
    return std::nullopt;
}

bool targetHoldsTables(ExportTarget target)
{
    return target == ExportTarget::Database || target == ExportTarget::Workbook;
}

QString exportFile(ExportTarget target, const QString &chosen)
{
    const QString extension = extensionOf(target);
    QString name = chosen;
    // Trailing dots are dropped first, so "types." is treated as "types" and becomes "types.db".
    while (name.endsWith(u'.'))
        name.chop(1);
    const QFileInfo info(name);
    // Database and workbook names keep any suffix the user typed: "data.sqlite" stays as it is.
    if (targetHoldsTables(target))
        return info.suffix().isEmpty() ? name + u'.' + extension : name;
    // For dBASE and Paradox the suffix is compared ignoring case, so "T.DBF" stays; otherwise the
    // name is rebuilt in the same folder from UTools::FileStem and the extension.
    if (info.suffix().compare(extension, Qt::CaseInsensitive) == 0)
        return name;
    return info.dir().filePath(UTools::FileStem(name) + u'.' + extension);
}

QStringList existingTables(ExportTarget target, const QString &file, QString *error)
{
    // error is cleared first, so an empty list with an empty error means either no file yet or a
    // target without named tables.
    error->clear();
    if (!QFileInfo::exists(file))
        return {};
    if (target == ExportTarget::Database)
        return databaseTables(file, error);
    if (target == ExportTarget::Workbook)
        return reports::sheetNames(file, error);
    return {};
}

QString exportTo(const QSqlDatabase &db, const ExportSource &source, ExportTarget target, const QString &file,
                 const QString &tableName, int *replaced)
{
    // replaced is optional; when given it is zeroed first, so database and workbook exports report
    // 0.
    if (replaced)
        *replaced = 0;
    qint64 count = 0;
    QString failure;
    switch (target) {
    // Only table-holding targets use tableName, trimmed of surrounding blanks; the same trimmed
    // text is logged below.
    case ExportTarget::Database: failure = exportToDatabase(db, source, file, tableName.trimmed(), &count); break;
    case ExportTarget::Workbook: failure = exportToWorkbook(db, source, file, tableName.trimmed(), &count); break;
    default: failure = exportToTableFile(db, source, target, file, replaced, &count); break;
    }
    // The filter text, such as "dBASE IV (*.dbf)" for DBase4, names the format in both log lines.
    const QString format = QString::fromLatin1(Targets[int(target)].filter);
    const QString table = targetHoldsTables(target) ? QStringLiteral(", таблица ") + tableName.trimmed() : QString();
    // Success is logged with the row count; failure is logged with the same message that is
    // returned.
    if (failure.isEmpty())
        qCInfo(logExport).noquote() << QStringLiteral("Экспорт (%1): %2%3, строк: %4")
                                           .arg(format, QDir::toNativeSeparators(file), table).arg(count);
    else
        qCWarning(logExport).noquote() << QStringLiteral("Экспорт (%1) в %2 не выполнен: %3")
                                              .arg(format, QDir::toNativeSeparators(file), failure);
    return failure;
}

} // namespace base
