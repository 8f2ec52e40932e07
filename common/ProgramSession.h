// What every running program owns beneath its windows: its single-instance guard and its
// connection to the archive (the file of the working directory or the lab's server). Released in reverse order.
#pragma once

#include "common/SingleInstanceGuard.h"

#include <QString>
#include <optional>

class Prompts;
class RegistryIni;

class ProgramSession
{
public:
    ProgramSession(const QString &guardName, QString connectionName);
    ~ProgramSession();
    ProgramSession(const ProgramSession &) = delete;
    ProgramSession &operator=(const ProgramSession &) = delete;

    /// Takes the guard, or shows the second-copy box with `caption` and returns false.
    bool enterSingleInstance(Prompts &prompts, const QString &caption);
    /// Opens the archive the registry names: the lab's server when its address is set, else
    /// TK710DB.db of the working directory. The engine's message (naming the file or the
    /// server) when it cannot.
    std::optional<QString> openDatabase(const RegistryIni &registry);
    /// Where the archive is, for the window's caption: the server's name, or empty for the
    /// file of the working directory (as on every single bench).
    QString serverText() const { return m_server; }
    QString connectionName() const { return m_connection; }

private:
    SingleInstanceGuard m_guard;
    QString m_connection;
    bool m_databaseOpen = false;
    QString m_server;
};
