#include "base/shell/BaseStart.h"

#include "base/archive/TFArchiv.h"
#include "base/archive/TFSQL.h"
#include "base/archive/TFSQLShape.h"
#include "base/editors/TFTest.h"
#include "base/editors/TFTip.h"
#include "base/data/TDM.h"
#include "base/shell/TFExpert.h"
#include "base/users/TFPass.h"
#include "base/users/TFUsers.h"
#include "common/Prompts.h"
#include "common/RegistryIni.h"
#include "common/Scheduler.h"
#include "common/ServiceLog.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QMdiArea>

namespace base {

BaseSession::BaseSession() : m_program(BaseTitle, BaseConnection) {}

BaseSession::~BaseSession()
{
    // Windows first (their grids show the datasets), then the datasets, then the
    // connection with the guard (members, in reverse order).
    m_mainWindow.reset();
    if (m_dm)
        m_dm->DataModuleDestroy();
}

namespace {

/// A child made, put into the main window and shown as it was left.
template <class Child> Child *makeChild(TFExpert &main, TDM &dm, const RegistryIni &registry)
{
    auto *child = new Child(main, dm);
    main.addChild(child);
    child->showRestored(registry);
    return child;
}

} // namespace

std::unique_ptr<BaseSession> startBase(Prompts &prompts, int *exitCode)
{
    auto session = std::make_unique<BaseSession>();
    *exitCode = 1;
    if (!session->m_program.enterSingleInstance(prompts, BaseTitle))
        return nullptr;
    QApplication::setApplicationDisplayName(BaseTitle);
    // Numbers in the regional format of this computer (0,123 on a Russian system), without
    // digit grouping; the controller keeps '.'.
    QLocale regional = QLocale::system();
    regional.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(regional);

    // The scheduler's time 0 is now: the log's lines are timed from this moment.
    session->m_scheduler = makeQtScheduler();
    session->m_log = std::make_unique<ServiceLog>(*session->m_scheduler, QStringLiteral("BaseTK710"),
                                                  QDateTime::currentDateTime());
    session->m_registry = RegistryIni::open();
    if (const QString problem = session->m_registry->problem(); !problem.isEmpty())
        prompts.warning(BaseTitle, problem);
    session->m_mainWindow = std::make_unique<TFExpert>(prompts, *session->m_registry);
    TFExpert &main = *session->m_mainWindow;
    if (const auto failure = session->m_program.openDatabase(*session->m_registry)) {
        // The database layer's own words, so the user sees which file and why.
        prompts.error(BaseTitle, *failure);
        return nullptr;
    }
    session->m_dm = std::make_unique<TDM>(session->m_program.connectionName(), prompts);
    TDM &dm = *session->m_dm;
    if (const QString failure = dm.DataModuleCreate(); !failure.isEmpty()) {
        prompts.error(BaseTitle, failure);
        return nullptr;
    }
    main.setDataModule(&dm);
    if (const QString server = session->m_program.serverText(); !server.isEmpty())
        // The archive first: the title ends with the program's name, which the window system
        // would otherwise add to it a second time.
        main.setWindowTitle(server + QStringLiteral(" — ") + main.windowTitle());

    // In this order: the query builder's dialog, the types editor, the
    // login and user forms, the tests editor, the archive and the query result.
    const RegistryIni &registry = *session->m_registry;
    new TFSQLShape(main, &main, dm); // the main window's, kept for the program's run
    makeChild<TFTip>(main, dm, registry);
    auto *pass = new TFPass(main.users(), &main);
    auto *users = new TFUsers(main.users(), *pass, prompts, &main);
    main.setLoginForms(pass, users);
    makeChild<TFTest>(main, dm, registry);
    makeChild<TFArchiv>(main, dm, registry);
    makeChild<TFSQL>(main, dm, registry);

    // The first child that came up maximized ends up the active one, maximized.
    for (ExpertChild *child : main.childWindows())
        if (child->cameUpMaximized()) {
            child->showMaximized();
            main.mdiArea()->setActiveSubWindow(child);
            break;
        }
    *exitCode = 0;
    return session;
}

} // namespace base
