/*
 * Resolves a shipped file's path by trying the working folder, then each installed data folder in
 * order, and falls back to the working-folder path when none has it.
 */
#include "common/DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace DataFiles {

QStringList installedFolders()
{
    QStringList folders;
    // Without an application object there is no program folder to start from.
    if (QCoreApplication::instance())
        folders << QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tk710"));
    // The build's data folder is added only when it differs from the one beside the program, so no
    // folder is tried twice.
    const QString built = QStringLiteral(TK710_INSTALL_DATADIR);
    if (!folders.contains(built))
        folders << built;
    return folders;
}

QString locate(const QString &name, const QString &workingFolder, const QStringList &installedFolders)
{
    const QString inWorkingFolder = QDir(workingFolder).filePath(name);
    if (QFileInfo::exists(inWorkingFolder))
        return inWorkingFolder;
    for (const QString &folder : installedFolders) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo::exists(path))
            return path;
    }
    return inWorkingFolder;
}

QString locate(const QString &name)
{
    return locate(name, QDir::currentPath(), installedFolders());
}

} // namespace DataFiles
