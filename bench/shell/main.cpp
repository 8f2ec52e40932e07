// TK710, the bench controller.
#include "bench/shell/ControllerStart.h"
#include "bench/shell/TFMain.h"
#include "common/Prompts.h"
#include "common/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installQtTranslations(app);
    WidgetPrompts prompts;
    int exitCode = 0;
    // startController returns no session when start-up ends early, and exitCode then holds the
    // code main returns.
    const auto session = bench::startController(prompts, &exitCode);
    if (!session)
        return exitCode;
    // Later prompts take the main window as parent, which exists only once a session has started.
    prompts.setParentWidget(session->mainWindow());
    session->mainWindow()->show();
    return app.exec();
}
