// Where the archive lives when it is not the SQLite file of the working directory: a
// PostgreSQL server shared by the lab's benches. Kept under a registry key of its own beside
// "confStend" and read by both programs; no key (or no database named) means the file, as on
// a single bench. The password is never kept here: the server's client library takes it from
// the user's ~/.pgpass (or the platform's store), or the server trusts the user.
#pragma once

#include <QString>

#include <optional>

class RegistryIni;

struct ServerAddress
{
    static inline const QString Key = QStringLiteral("SoftWare\\TK710 v2.0\\confServer");

    QString host;      ///< "Host": a name, an address, or a folder holding the server's socket
    int port = 5432;   ///< "Port"
    QString database;  ///< "Database": empty means no server
    QString user;      ///< "User"
    /// "Bench": this bench's name on a server shared by several. A bench keeps its working
    /// tables (stands, manual mode, the current run's steps) in a schema of its own on the
    /// server, "bench_<name>"; the archive and the reference data are the lab's. Letters,
    /// digits and '_' only. Empty: the working tables of the server's database itself.
    QString bench;

    bool isSet() const { return !database.isEmpty(); }
    /// The schema of the bench's working tables ("bench_b1"); empty without a bench name.
    QString benchSchema() const;
    /// The bench name is one the server can take as part of a schema's name.
    static bool isBenchName(const QString &name);

    /// The setting of this machine; not set when the key is missing.
    static ServerAddress load(const RegistryIni &registry);
    /// Writes the four values. False when the store failed.
    bool store(RegistryIni &registry) const;

    /// "postgresql://user@host:port/database", with "?host=/folder" for a socket folder (the
    /// client library's own form) and "bench=NAME" for a bench's name. Nullopt with `error` (in Russian) for anything else.
    static std::optional<ServerAddress> parse(const QString &url, QString *error);
    QString url() const;
    /// How the programs name it to the user: "PostgreSQL tk710@server:5432/tk710", with
    /// ", установка B1" for a bench's name.
    QString displayText() const;

    bool operator==(const ServerAddress &) const = default;
};
