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

    bool isSet() const { return !database.isEmpty(); }

    /// The setting of this machine; not set when the key is missing.
    static ServerAddress load(const RegistryIni &registry);
    /// Writes the four values. False when the store failed.
    bool store(RegistryIni &registry) const;

    /// "postgresql://user@host:port/database", with "?host=/folder" for a socket folder (the
    /// client library's own form). Nullopt with `error` (in Russian) for anything else.
    static std::optional<ServerAddress> parse(const QString &url, QString *error);
    QString url() const;
    /// How the programs name it to the user: "PostgreSQL tk710@server:5432/tk710".
    QString displayText() const;

    bool operator==(const ServerAddress &) const = default;
};
