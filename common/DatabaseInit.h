// Making a new TK710DB.db: the one place where the schema is created. The programs never
// create a missing database; only the init command (tk710-db) calls this.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

class QSqlDatabase;
struct ServerAddress;

namespace DatabaseInit {

/// Makes a new database file: the schema, ten TableStend rows (stands 1..10, not probed, no
/// positions chosen, PPointTip 0 or, with demo, the first demo type), one THand row with the
/// manual-mode defaults and, with demo, the demo meter types and tests.
/// Refuses a path that exists. The file is built under a temporary name in the same folder
/// and takes its name when complete, in one step that fails when the name exists: of two
/// inits of one name exactly one succeeds, and a failure leaves nothing at `path`. Temporary
/// files that interrupted inits left in the folder go when they are ten minutes old.
/// Returns an empty string on success, else a message for the operator of the tool.
QString createDatabase(const QString &path, bool demo);

/// Makes the archive's tables, the stand and manual-mode rows and, with demo, the demo data in
/// the server's database at `address`, in one transaction. With a bench name in `address`,
/// also (or, when the archive is there already, only) the bench's own working tables with
/// their first rows in its schema. Refuses a database that has the archive already (without a
/// bench name) or the bench's tables. Empty on success, else a message for the operator.
QString createServerDatabase(const ServerAddress &address, bool demo);

/// The statements of the schema script, in order, without comments and without the ';'.
QStringList schemaStatements();

/// The statements of the state register's additions (tables a file may lack: an older file
/// gets them the first time they are used), in order, as schemaStatements().
QStringList registerStatements();

/// The tables of the schema, in the order the script creates them.
QStringList tableNames();
/// The tables `statements` create, in their order.
QStringList tableNames(const QStringList &statements);
/// The table a CREATE TABLE statement makes (empty for any other statement); `at` gets where
/// its name stands in the statement.
QString createdTable(const QString &statement, qsizetype *at = nullptr);

/// Column name and value of a row to insert.
using Fields = QList<std::pair<QString, QVariant>>;

/// Inserts one row into `table` (a name from the schema) with every value bound; an invalid
/// QVariant stores NULL. Gives the new row's id through `rowId`. Empty string on success,
/// else the driver's message naming the table. Used by the init and the demo data.
QString insertRow(QSqlDatabase &db, const QString &table, const Fields &fields,
                  qint64 *rowId = nullptr);

} // namespace DatabaseInit
