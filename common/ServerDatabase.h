// Opening the archive on a PostgreSQL server (see ServerAddress): the same checks as for the
// file — every table and column of the schema — and the same behaviour under load: a write
// that finds the rows locked waits as long as one on the file does, then fails whole.
#pragma once

#include "common/ServerAddress.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace ServerDatabase {

/// Connects the named connection to `address` without checking the tables (for the init
/// command). Why not, naming the server: "Сервер базы данных PostgreSQL … недоступен: …";
/// the connection is removed then.
std::optional<QString> connect(const ServerAddress &address, const QString &connectionName);

/// As connect(), then the tables are checked as Database::open checks a file's: "База данных
/// PostgreSQL … не открыта. В таблице TPositionCH нет столбца PTotal".
std::optional<QString> open(const ServerAddress &address, const QString &connectionName);

/// The server's tables and columns against the schema, one sentence a mismatch; empty when
/// they match. Nullopt with `failure` when the server cannot tell.
std::optional<QStringList> mismatches(const QSqlDatabase &db, QString *failure);

/// tk710-db check for a server: the tables against the schema, the links the programs keep
/// themselves (a test's points, a run's type and test, a stand's type), and a line of counts
/// a table in `report`. True when nothing is wrong; `problems` names what is.
bool check(const ServerAddress &address, QStringList *problems, QStringList *report);

/// The settings each connection to the server runs when it opens (the lock wait).
QStringList sessionSettings();


} // namespace ServerDatabase
