/*
 * Sets up a bench's working folder and reports what it created. A folder that already holds the
 * database is left alone. Every shipped file is located before anything is written, so a missing
 * one changes nothing on disk. After that come the database (demo or empty), a demo registry file,
 * copies of the templates and help, a link to the database program, and a start script and desktop
 * entry for each program. The first failure stops the setup and sets `result.error`; whatever was
 * already made stays, and `result.made` lists it.
 */
#include "tools/BenchFolder.h"

#include "common/DataFiles.h"
#include "common/Database.h"
#include "common/DatabaseInit.h"
#include "common/RegistryIni.h"
#include "common/SafeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace BenchFolder {

namespace {

// The order matters: `setup` fills `sources` in this order and copies by index, so `sources[i]`
// belongs to `kShipped[i]`.
const QStringList kShipped{QStringLiteral("GReport.xlsx"), QStringLiteral("Report.xlsx"), QStringLiteral("help")};

/// Copies a file or a folder with its files; an existing target is kept (a lab's own
/// template in the folder wins, as it does when the programs look for one).
QString copyInto(const QString &source, const QString &target)
{
    if (QFileInfo::exists(target))
        return {};
    if (QFileInfo(source).isFile())
        return QFile::copy(source, target) ? QString() : QStringLiteral("Не удалось скопировать %1 в %2").arg(source, target);
    if (!QDir().mkpath(target))
        return QStringLiteral("Не удалось создать папку %1").arg(target);
    // Walks every file in every subfolder, so an empty subfolder of the source is not recreated in
    // the target.
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        // Keeps the source layout under the target; for example source `help` with
        // `help/img/a.png` and target `bench/help` gives `bench/help/img/a.png`.
        const QString copy = QDir(target).filePath(QDir(source).relativeFilePath(file));
        // The parent folder is created first because `QFile::copy` does not create folders.
        if (!QDir().mkpath(QFileInfo(copy).path()) || !QFile::copy(file, copy))
            return QStringLiteral("Не удалось скопировать %1 в %2").arg(file, copy);
    }
    return {};
}

/// Single quotes for the shell around any path.
QString shellQuoted(const QString &text)
{
    QString quoted = text;
    // Each quote becomes close-quote, escaped quote, reopen; for example `it's` turns into
    // `'it'\''s'`.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

/// A script that starts `program` in its own folder with the folder's registry file, so it
/// works from a desktop entry, a file manager or a terminal anywhere.
QString startScript(const QString &program, const QString &programFolder)
{
    const QString beside = QDir(programFolder).filePath(program);
    // The script runs the program next to it in `programFolder` when that file is executable;
    // otherwise it runs `program` by bare name, found through `PATH`.
    return QStringLiteral("#!/bin/sh\n"
                          "# Starts %1 in this bench's folder, with the bench's registry file.\n"
                          "cd \"$(dirname \"$0\")\" || exit 1\n"
                          "export TK710_REGISTRY_FILE=\"$PWD/registry.ini\"\n"
                          "program=%2\n"
                          "[ -x \"$program\" ] || program=%1\n"
                          "exec \"$program\" \"$@\"\n")
        .arg(program, shellQuoted(beside));
}

QString desktopEntry(const QString &name, const QString &comment, const QString &script, const QString &icon,
                     const QString &folder)
{
    // Exec takes the path in double quotes; desktop entries reserve `"`, `` ` ``, `$` and `\`.
    QString quoted = QDir(folder).filePath(script);
    // Escaping happens in two passes. Each reserved character first gets a backslash. Then every
    // backslash is doubled, including those just added. For example `a$b` becomes `a\$b`, then
    // `a\\$b`.
    for (const QChar c : {QLatin1Char('\\'), QLatin1Char('"'), QLatin1Char('`'), QLatin1Char('$')})
        quoted.replace(c, QStringLiteral("\\") + c);
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1 (%2)\nComment=%3\nExec=\"%4\"\nPath=%5\n"
                          "Icon=%6\nTerminal=false\nCategories=Science;Engineering;\n")
        .arg(name, QDir(folder).dirName(), comment, quoted, folder, icon);
}

QString writeFile(const QString &path, const QString &text, bool executable)
{
    if (QString error = files::writeWhole(path, text.toUtf8()); !error.isEmpty())
        return error;
    // Permissions are changed only after the whole text was written; all three execute bits are
    // added to the existing ones.
    if (executable) {
        QFile file(path);
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }
    return {};
}

} // namespace

Result setup(const QString &folderArgument, bool demo, const QString &programFolder)
{
    Result result;
    const QString folder = QDir(folderArgument).absolutePath();
    const QDir dir(folder);
    const QString database = dir.filePath(Database::FileName);
    // An existing database stops the setup before anything is created, so an existing bench is
    // never overwritten.
    if (QFileInfo::exists(database)) {
        result.error = QStringLiteral("В папке %1 уже есть база данных %2: папка оставлена без изменений.")
                           .arg(QDir::toNativeSeparators(folder), Database::FileName);
        return result;
    }
    // Every source is found before the folder or database is touched, so a missing template or
    // help folder leaves no half-made folder.
    QStringList sources;
    for (const QString &name : kShipped) {
        const QString source = DataFiles::locate(name);
        if (!QFileInfo::exists(source)) {
            result.error = QStringLiteral("Не найден %1 ни в рабочей папке %2, ни в папках данных программы (%3): "
                                          "папка %4 не создана.")
                               .arg(name, QDir::currentPath(), DataFiles::installedFolders().join(QStringLiteral(", ")),
                                    QDir::toNativeSeparators(folder));
            return result;
        }
        sources << source;
    }

    // Records whether this call created the folder, so only a folder it created is removed when
    // the database cannot be made.
    const bool made = !dir.exists();
    if (made && !QDir().mkpath(folder)) {
        result.error = QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(folder));
        return result;
    }
    if (const QString error = DatabaseInit::createDatabase(database, demo); !error.isEmpty()) {
        // `rmdir` removes only an empty folder, so any files the failed database creation left
        // behind keep the folder in place.
        if (made)
            QDir().rmdir(folder);
        result.error = error;
        return result;
    }
    result.made << QStringLiteral("%1 (%2)").arg(database, demo ? QStringLiteral("демонстрационная") : QStringLiteral("пустая"));

    const QString registryPath = dir.filePath(QStringLiteral("registry.ini"));
    // A registry file that is already there is kept as it is, and the registry is written only for
    // a demo bench.
    if (demo && !QFileInfo::exists(registryPath)) {
        // The built-in simulator as the port; the demo database's first type and test chosen.
        const std::unique_ptr<RegistryIni> registry = RegistryIni::openFile(registryPath);
        if (!registry->writeStrings(QStringLiteral("SoftWare\\TK710 v2.0\\confStend"),
                                    {{QStringLiteral("ComNo"), QStringLiteral("2")},
                                     {QStringLiteral("ComPort"), QStringLiteral("Имитатор установки")},
                                     {QStringLiteral("tipf"), QStringLiteral("1")},
                                     {QStringLiteral("test"), QStringLiteral("1")}})) {
            result.error = registry->lastError();
            return result;
        }
        result.made << registryPath;
    }
    // A template already in the folder is kept by `copyInto`, yet its path is still listed in
    // `made`.
    for (qsizetype i = 0; i < kShipped.size(); ++i) {
        if (const QString error = copyInto(sources[i], dir.filePath(kShipped[i])); !error.isEmpty()) {
            result.error = error;
            return result;
        }
        result.made << dir.filePath(kShipped[i]);
    }

    // The controller starts the database program from its working folder.
    const QString base = QDir(programFolder).filePath(QStringLiteral("BaseTK710"));
    // The link is made only when the program exists beside this one and nothing with that name is
    // in the folder yet. A failed link is not an error; it is just left out of `made`.
    if (QFileInfo(base).isExecutable() && !QFileInfo(dir.filePath(QStringLiteral("BaseTK710"))).exists()
        && QFile::link(base, dir.filePath(QStringLiteral("BaseTK710"))))
        result.made << dir.filePath(QStringLiteral("BaseTK710")) + QStringLiteral(" → ") + base;

    const struct
    {
        const char *program, *script, *desktop, *name, *comment, *icon;
    } starts[] = {
        {"TK710", "start-tk710.sh", "TK710.desktop", "TK710", "Поверка и регулировка счетчиков на установке", "tk710"},
        {"BaseTK710", "start-base.sh", "BaseTK710.desktop", "База данных TK710", "Архив поверок, типы счетчиков и протоколы",
         "tk710-base"},
    };
    for (const auto &start : starts) {
        const QString script = QString::fromLatin1(start.script);
        // The desktop entry is written only after its script, and it is marked executable too. An
        // error here returns with the first program's files already in place.
        QString error = writeFile(dir.filePath(script), startScript(QString::fromLatin1(start.program), programFolder), true);
        if (error.isEmpty())
            error = writeFile(dir.filePath(QString::fromLatin1(start.desktop)),
                              desktopEntry(QString::fromUtf8(start.name), QString::fromUtf8(start.comment), script,
                                           QString::fromLatin1(start.icon), folder),
                              true);
        if (!error.isEmpty()) {
            result.error = error;
            return result;
        }
        result.made << dir.filePath(script) << dir.filePath(QString::fromLatin1(start.desktop));
    }
    return result;
}

} // namespace BenchFolder
