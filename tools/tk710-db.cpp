// tk710-db: the service command for the database file. It makes a new TK710DB.db (neither
// program creates a missing database, so a wrong working folder never gives a silent empty
// archive), copies one safely while the programs run, and checks one.
//
//   tk710-db init FILE [--demo]
//   tk710-db backup SOURCE DEST
//   tk710-db check FILE
//
// Exit codes: 0 done (check: the file is sound), 1 refused, failed or problems found (on
// stderr), 2 wrong arguments (usage on stderr).
#include "common/DatabaseBackup.h"
#include "common/DatabaseInit.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage: tk710-db init FILE [--demo]\n"
    "  Makes a new database file FILE for the bench controller and the database program:\n"
    "  all tables, ten stand rows and the manual-mode row. An existing FILE is never touched.\n"
    "  --demo  also adds demo meter types and one standard test per accuracy class.\n"
    "       tk710-db backup SOURCE DEST\n"
    "  Copies the database SOURCE into the new file DEST with every saved run, also while the\n"
    "  programs are working with it. An existing DEST is never replaced.\n"
    "       tk710-db check FILE\n"
    "  Checks the file's structure, its tables and columns against those of the programs, and\n"
    "  the links between its tables; names everything that is wrong.\n";

void printError(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputs("\n", stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    if (args.size() == 3 && args[0] == QLatin1String("backup")) {
        const QString error = DatabaseBackup::backup(args[1], args[2]);
        if (!error.isEmpty()) {
            printError(error);
            return kExitFailed;
        }
        return 0;
    }
    if (args.size() == 2 && args[0] == QLatin1String("check")) {
        QStringList problems;
        const bool read = DatabaseBackup::check(args[1], &problems);
        for (const QString &problem : problems)
            printError(problem);
        if (read && problems.isEmpty())
            std::fputs(QStringLiteral("Ошибок не найдено.\n").toLocal8Bit().constData(), stdout);
        return read && problems.isEmpty() ? 0 : kExitFailed;
    }

    QString file;
    bool demo = false;
    bool valid = !args.isEmpty() && args[0] == QLatin1String("init");
    for (qsizetype i = 1; valid && i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--demo") && !demo)
            demo = true;
        else if (!arg.startsWith(QLatin1Char('-')) && file.isEmpty() && !arg.isEmpty())
            file = arg;
        else
            valid = false;
    }
    if (!valid || file.isEmpty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }

    const QString error = DatabaseInit::createDatabase(file, demo);
    if (!error.isEmpty()) {
        printError(error);
        return kExitFailed;
    }
    return 0;
}
