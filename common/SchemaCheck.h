// Whether a database file is the database the programs expect: every table of the schema
// with its columns in the stored order, and pages the engine can read. Checked when a program
// opens the file, so a file of another make or a damaged one is refused at once instead of
// failing at the first save after a whole run.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct sqlite3;

namespace SchemaCheck {

/// What the schema (`common/schema.sql`) says the file must hold. The columns are read from
/// the schema itself, created once in a database in memory, so there is no second list.
struct Table
{
    QString name;
    QStringList columns; ///< in stored order
    QStringList types;   ///< each column's declared type ("BOOLEAN", "VARCHAR(15)"), as the schema says
};
const QList<Table> &expectedTables();
/// The state register's additions (`common/register.sql`), described the same way; a file may
/// lack them, so the opening check leaves them out.
const QList<Table> &registerTables();
/// The table of that name (letter case aside) of either list, or nothing.
const Table *expectedTable(const QString &name);

/// One table's stored columns `have` against the schema's: a sentence a mismatch into `out`
/// (a missing column, columns out of order, a foreign column among the program's own).
void compareColumns(const Table &want, const QStringList &have, QStringList *out);

/// The file's tables and columns against the schema: one sentence in Russian a mismatch
/// ("В таблице TPositionCH нет столбца PTotal"), all of them; empty when the file matches.
/// A table the schema does not know, or columns after the schema's last column of a table,
/// are no mismatch. Nullopt when the engine cannot read the file's description at all; then
/// `failure` holds why (the engine's own words for a file that is not a database).
std::optional<QStringList> mismatches(sqlite3 *db, QString *failure);

/// The engine's quick check of every page: nullopt when sound, else "Файл базы данных
/// поврежден: " and the first problem found.
std::optional<QString> damage(sqlite3 *db);

} // namespace SchemaCheck
