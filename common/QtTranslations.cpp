/*
 * Loads qtbase_ru from the first folder that holds it: Qt's translations path, then "translations"
 * beside the executable, then the executable's folder. The translator is parented to app. When no
 * folder holds it, the translator is deleted and false is returned.
 */
#include "common/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installQtTranslations(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    for (const QString &folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                                  QCoreApplication::applicationDirPath()}) {
        // qtbase_ru holds the widgets' and dialogs' texts; qt_ru would pull in every module.
        if (translator->load(QStringLiteral("qtbase_ru"), folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}
