// The database program's entry sequence up to its message loop: guard against a second
// copy, the main window, the database and its data module, then the child windows and the
// login forms in their order.
#pragma once

#include "base/data/Caption.h"

#include "common/ProgramSession.h"

#include <QString>
#include <memory>

class Prompts;
class RegistryIni;
class Scheduler;
class ServiceLog;

namespace base {

class TDM;
class TFExpert;

inline const QString BaseConnection = QStringLiteral("BaseTK710");

/// Everything the running database program owns; the windows go before the data module,
/// the data module before the connection and the guard.
class BaseSession
{
public:
    BaseSession();
    ~BaseSession();
    TFExpert *mainWindow() const { return m_mainWindow.get(); }
    TDM *dm() const { return m_dm.get(); }
    RegistryIni &registry() const { return *m_registry; }

private:
    friend std::unique_ptr<BaseSession> startBase(Prompts &, int *);
    ProgramSession m_program;
    std::unique_ptr<Scheduler> m_scheduler;  ///< the log's timer
    std::unique_ptr<ServiceLog> m_log;       ///< BaseTK710.log; goes after the windows and the data
    std::unique_ptr<RegistryIni> m_registry; ///< RegSettings
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TFExpert> m_mainWindow;
};

/// Runs the entry sequence in the working directory. Returns the session to show the main
/// window of and run the message loop for (the login comes when the window is first
/// shown), or nullptr with `exitCode` set when the program must end (second copy, no
/// usable database); the reason has been shown through `prompts` then.
std::unique_ptr<BaseSession> startBase(Prompts &prompts, int *exitCode);

} // namespace base
