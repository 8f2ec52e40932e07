// BaseTK710, the verification database program.
#include "base/shell/BaseStart.h"
#include "base/shell/TFExpert.h"
#include "common/Prompts.h"
#include "common/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installQtTranslations(app);
    WidgetPrompts prompts;
    int exitCode = 0;
    // When no session comes back, startBase has set exitCode, and that becomes the program's exit
    // status.
    const auto session = base::startBase(prompts, &exitCode);
    if (!session)
        return exitCode;
    // From here on, prompts are parented to the main window.
    prompts.setParentWidget(session->mainWindow());
    session->mainWindow()->show();
    return app.exec();
}
