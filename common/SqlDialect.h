// The two engines the archive can live on — the SQLite file of one bench, a PostgreSQL
// server shared by a lab — and where their SQL differs, in one place: the schema's types, the
// key a new row was given, and what only the file has (pragmas, its own C interface).
#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace dialect {

enum class Engine { File, Server };

Engine engineOf(const QSqlDatabase &db);
inline bool onServer(const QSqlDatabase &db) { return engineOf(db) == Engine::Server; }
/// The driver is the server's (for a query or model that has no database at hand).
bool onServer(const QSqlDriver *driver);

/// The schema script's statements (SQLite) as the server takes them: the same tables, columns,
/// keys, cascades and indexes. Keys count by an identity column; DOUBLE is DOUBLE PRECISION;
/// TINYINT and BOOLEAN are SMALLINT holding the same codes and 0/1 as in the file; DATETIME
/// stays the text of one fixed form, so dates compare and sort as they do in the file. Links
/// are checked at commit (rows of a run are written in statements of many rows).
QStringList forServer(const QStringList &statements);

/// A table's name as Qt's table models must be given it: the server keeps the schema's names
/// in lower case, and the models quote the name they are given.
QString tableName(const QSqlDatabase &db, const QString &name);

/// A column's name as the schema spells it ("pindex" from the server -> "PIndex"); a name the
/// schema does not know (an alias of a query) stays as it is.
QString columnName(const QString &stored);
/// A result's field name as the programs use it: the schema's spelling of a name the server
/// folded; from the file, the name as it came.
QString fieldName(const QSqlDriver *driver, const QString &stored);
/// The schema declares a column of that name (letter case aside) a flag (BOOLEAN): the file's
/// driver says so by the value's type, the server keeps it as a number.
bool isFlagColumn(const QString &name);

/// What the schema declared a column of a server result as ("DATETIME", "BOOLEAN",
/// "VARCHAR(20)"), told by its name and the server's type; empty for an expression the server
/// gives no type of the schema for.
QString schemaType(const QSqlField &field);

/// A value as both engines store it: a flag as 0 or 1 (the schema's BOOLEAN columns hold
/// numbers on the server too), a text of UTF-8 bytes as text; everything else as it is.
QVariant bindable(const QVariant &value);

/// `statement` with each '?' outside quotes replaced by the next of `values` written as the
/// driver writes a literal (quotes doubled): for the statements the server does not prepare,
/// such as a cursor's DECLARE.
QString withValues(const QSqlDriver *driver, const QString &statement, const QVariantList &values);

/// `insert` (an INSERT statement) made to give back the new row's key (`keyField`) as its one
/// result row on the server; unchanged for the file, where the engine tells the last key.
QString returningKey(const QSqlDatabase &db, const QString &insert, const QString &keyField = QStringLiteral("PIndex"));
/// The key the row inserted by `query` (run with returningKey's statement) was given.
QVariant insertedKey(QSqlQuery &query);

} // namespace dialect
