// tk710-db: the service command for the database file. It makes a new TK710DB.db (neither
// program creates a missing database, so a wrong working folder never gives a silent empty
// archive), copies one safely while the programs run, and checks one.
//
//   tk710-db init FILE [--demo]
//   tk710-db init --server URL [--demo]
//   tk710-db backup SOURCE DEST
//   tk710-db check FILE|URL
//   tk710-db migrate FILE URL
//   tk710-db arshin FILE|URL --from DATE --to DATE --out FOLDER [--type 1|2] [--only-new]
//   tk710-db setup-bench FOLDER [--demo]
//
// Exit codes: 0 done (check: the file is sound), 1 refused, failed or problems found (on
// stderr), 2 wrong arguments (usage on stderr).
#include "arshin/ArshinExport.h"
#include "common/ArchiveMigration.h"
#include "tools/BenchFolder.h"
#include "common/Database.h"
#include "common/DatabaseBackup.h"
#include "common/DatabaseInit.h"
#include "common/RegistryIni.h"
#include "common/ServerDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

// Every subcommand returns these two codes, and success is the literal 0 at each return;
// kExitUsage always comes with kUsage or a parse error on stderr, and kExitFailed with the reason.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// This text goes to stdout with exit 0 for --help, and to stderr with kExitUsage whenever
// arguments do not match a subcommand's form.
const char kUsage[] =
    "Usage: tk710-db init FILE [--demo]\n"
    "  Makes a new database file FILE for the bench controller and the database program:\n"
    "  all tables, ten stand rows and the manual-mode row. An existing FILE is never touched.\n"
    "  --demo  also adds demo meter types and one standard test per accuracy class.\n"
    "       tk710-db init --server URL [--demo]\n"
    "  Makes the archive's tables in the empty database of a PostgreSQL server, URL as\n"
    "  postgresql://USER@HOST:PORT/DATABASE (the password from ~/.pgpass).\n"
    "       tk710-db backup SOURCE DEST\n"
    "  Copies the database SOURCE into the new file DEST with every saved run, also while the\n"
    "  programs are working with it. An existing DEST is never replaced.\n"
    "       tk710-db check FILE|URL\n"
    "  Checks the file's (or the server's) structure, its tables and columns against those of\n"
    "  the programs, and the links between its tables; names everything that is wrong.\n"
    "       tk710-db migrate FILE URL\n"
    "  Copies a bench's archive file to the server in one transaction: types, tests, runs with\n"
    "  their meters and results, under the server's keys. A file moved once is not moved again.\n"
    "       tk710-db arshin FILE|URL --from DATE --to DATE --out FOLDER [--type 1|2] [--only-new]\n"
    "  Writes the verification results of the runs saved from DATE to DATE (both included,\n"
    "  YYYY-MM-DD) into import files of the state register in FOLDER, with the lab's data of\n"
    "  the database program's form. --type 1 primary (default), 2 periodic verification;\n"
    "  --only-new leaves out the meters exported before. Prints what was written and skipped.\n"
    "       tk710-db setup-bench FOLDER [--demo]\n"
    "  Makes the working folder of a new bench: the database TK710DB.db (--demo: with the demo\n"
    "  types and tests, and the built-in bench simulator as the port in registry.ini), the\n"
    "  protocol templates and the help, and start-tk710.sh, start-base.sh with desktop entries\n"
    "  that start the programs there. A folder that has a database already is left alone.\n"
    "       tk710-db --help\n"
    "  Prints this text.\n";

// The text is converted to the local 8-bit encoding so the Russian messages print in the
// terminal's locale, and the newline is written as a separate call.
void printError(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputs("\n", stderr);
}

// Unlike printError, the newline is appended before conversion, so each line goes to stdout in a
// single write.
void printLine(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
}

// This checks the prefix only: it decides whether an argument is handled as a server or as a file
// path. A URL that has the prefix but does not parse is rejected later by serverArgument, with a
// usage exit.
bool isServerUrl(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"));
}

/// The server address of an argument; says why not on stderr.
std::optional<ServerAddress> serverArgument(const QString &text)
{
    // ServerAddress::parse fills error only on failure, and it is printed only then; every caller
    // turns a std::nullopt into kExitUsage.
    QString error;
    std::optional<ServerAddress> server = ServerAddress::parse(text, &error);
    if (!server)
        printError(error);
    return server;
}

// ISO is tried first, then the dotted form: "2024-03-05" and "05.03.2024" both give 5 March 2024.
// Anything else gives an invalid QDate, which makes the caller's argument check fail.
QDate parseDate(const QString &text)
{
    QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    return date;
}

/// tk710-db arshin: the export with the lab's data from the registry.
int exportToRegister(const QStringList &args)
{
    arshin::ExportOptions options;
    QString file;
    bool valid = true;
    // Index 0 is "arshin" itself. An option whose value is missing, such as "--from" as the last
    // argument, matches no branch and ends in valid = false. So does "--type 3", or a second plain
    // argument after the file. A repeated --from or --to simply overwrites the earlier value.
    for (qsizetype i = 1; valid && i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--from") && hasValue)
            valid = (options.from = parseDate(args[++i])).isValid();
        else if (arg == QLatin1String("--to") && hasValue)
            valid = (options.to = parseDate(args[++i])).isValid();
        else if (arg == QLatin1String("--out") && hasValue)
            options.folder = args[++i];
        else if (arg == QLatin1String("--type") && hasValue && (args[i + 1] == QLatin1String("1") || args[i + 1] == QLatin1String("2")))
            options.type = arshin::VerificationType(args[++i].toInt());
        else if (arg == QLatin1String("--only-new"))
            options.onlyNotExported = true;
        else if (!arg.startsWith(QLatin1Char('-')) && file.isEmpty() && !arg.isEmpty())
            file = arg;
        else
            valid = false;
    }
    // The file, both dates and the folder are required; --type and --only-new keep their defaults
    // in arshin::ExportOptions.
    if (!valid || file.isEmpty() || !options.from.isValid() || !options.to.isValid() || options.folder.isEmpty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }

    // The registry is read before any database is opened, so a missing lab setup fails without
    // touching the archive.
    const std::unique_ptr<RegistryIni> registry = RegistryIni::open();
    if (!registry->problem().isEmpty()) {
        printError(registry->problem());
        return kExitFailed;
    }
    // optionProblems checks the assembled options, the lab data included. The hint about the
    // settings form is added only when the lab data itself has problems, not for bad dates or
    // folders.
    options.lab = arshin::LabData::load(*registry);
    options.now = QDateTime::currentDateTime();
    if (const QStringList problems = arshin::optionProblems(options); !problems.isEmpty()) {
        printError(QStringLiteral("Выгрузка не выполнена:\n") + problems.join(QLatin1Char('\n')));
        if (!options.lab.problems().isEmpty())
            printError(QStringLiteral("Данные лаборатории задаются в программе базы данных: «Настройки» → «Данные для ФГИС «Аршин»»."));
        return kExitFailed;
    }

    // A named connection lets the export and the close refer to the same session, whether it was
    // opened on a server or on a file; a set optional carries the open error.
    const QString connection = QStringLiteral("tk710-db-arshin");
    std::optional<QString> error;
    if (isServerUrl(file)) {
        const std::optional<ServerAddress> server = serverArgument(file);
        if (!server)
            return kExitUsage;
        error = ServerDatabase::open(*server, connection);
    } else {
        error = Database::open(file, connection);
    }
    if (error) {
        printError(*error);
        return kExitFailed;
    }
    arshin::ExportSummary summary;
    {
        QSqlDatabase db = QSqlDatabase::database(connection);
        summary = arshin::exportResults(db, options);
    }
    Database::close(connection);
    if (!summary.error.isEmpty()) {
        printError(summary.error);
        return kExitFailed;
    }
    std::fputs((summary.text() + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    return 0;
}

/// tk710-db setup-bench FOLDER [--demo]
int setupBench(const QStringList &args)
{
    // args[0] is "setup-bench"; only "FOLDER" or "FOLDER --demo" are accepted. With args of size
    // 1, demo is false and the size test is already true, so the || stops before args[1] is read.
    // "FOLDER -x" has size 3 but demo false, so it is rejected.
    const bool demo = args.size() == 3 && args[2] == QLatin1String("--demo");
    if ((args.size() != 2 && !demo) || args[1].isEmpty() || args[1].startsWith(QLatin1Char('-'))) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // The directory of this executable is passed on, so that the start scripts can run TK710 and
    // BaseTK710 when they are installed beside it.
    const BenchFolder::Result result = BenchFolder::setup(args[1], demo, QCoreApplication::applicationDirPath());
    // The made lines are printed before the error is checked, so a setup that stops partway still
    // reports what it already wrote.
    for (const QString &line : result.made)
        printLine(line);
    if (!result.error.isEmpty()) {
        printError(result.error);
        return kExitFailed;
    }
    // The path is made absolute so the printed script paths work from any directory.
    printLine(QStringLiteral("Установка готова: запуск %1/start-tk710.sh, база данных %1/start-base.sh.")
                  .arg(QDir(args[1]).absolutePath()));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The program name is dropped, so args[0] is the subcommand.
    const QStringList args = app.arguments().mid(1);

    // --help and -h count only as the sole argument; with anything else they fall through to the
    // usage error.
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    // The order of these tests matters. setup-bench and arshin parse their own arguments of any
    // count, and the server forms of backup and check must be tested before their file forms,
    // which have the same argument counts.
    if (!args.isEmpty() && args[0] == QLatin1String("setup-bench"))
        return setupBench(args);
    // Without this branch, a URL source would reach DatabaseBackup::backup at the file branch
    // below as if it were a path. The pg_dump hint quotes the given URL.
    if (args.size() == 3 && args[0] == QLatin1String("backup") && isServerUrl(args[1])) {
        printError(QStringLiteral("Архив на сервере копируется средствами самого сервера, например:\n"
                                  "  pg_dump --format=custom --file=\"TK710 2026-12-13.dump\" \"%1\"\n"
                                  "и восстанавливается командой pg_restore в пустую базу данных. "
                                  "Резервные копии сервера настраивает его администратор.")
                       .arg(args[1]));
        return kExitFailed;
    }
    // The file comes first and the server second; a bad URL gives kExitUsage before anything is
    // read.
    if (args.size() == 3 && args[0] == QLatin1String("migrate")) {
        const std::optional<ServerAddress> server = serverArgument(args[2]);
        if (!server)
            return kExitUsage;
        const ArchiveMigration::Result result = ArchiveMigration::migrate(args[1], *server);
        if (!result.error.isEmpty()) {
            printError(result.error);
            return kExitFailed;
        }
        printLine(result.text());
        return 0;
    }
    if (args.size() == 2 && args[0] == QLatin1String("check") && isServerUrl(args[1])) {
        const std::optional<ServerAddress> server = serverArgument(args[1]);
        if (!server)
            return kExitUsage;
        // The report lines go to stdout and the problems to stderr; only the returned flag decides
        // the exit code.
        QStringList problems, report;
        const bool sound = ServerDatabase::check(*server, &problems, &report);
        for (const QString &line : std::as_const(report))
            printLine(line);
        for (const QString &problem : std::as_const(problems))
            printError(problem);
        if (sound)
            printLine(QStringLiteral("Ошибок не найдено."));
        return sound ? 0 : kExitFailed;
    }
    if (args.size() == 3 && args[0] == QLatin1String("backup")) {
        const QString error = DatabaseBackup::backup(args[1], args[2]);
        if (!error.isEmpty()) {
            printError(error);
            return kExitFailed;
        }
        return 0;
    }
    if (!args.isEmpty() && args[0] == QLatin1String("arshin"))
        return exportToRegister(args);
    if (args.size() == 2 && args[0] == QLatin1String("check")) {
        QStringList problems;
        // read is false when the file could not be examined at all. The file counts as sound only
        // when it was read and no problem was listed.
        const bool read = DatabaseBackup::check(args[1], &problems);
        for (const QString &problem : problems)
            printError(problem);
        if (read && problems.isEmpty())
            std::fputs(QStringLiteral("Ошибок не найдено.\n").toLocal8Bit().constData(), stdout);
        return read && problems.isEmpty() ? 0 : kExitFailed;
    }

    QString file, server;
    bool demo = false;
    // Any first word that no branch above took, including an empty argument list, leaves valid
    // false and ends in the usage text.
    bool valid = !args.isEmpty() && args[0] == QLatin1String("init");
    for (qsizetype i = 1; valid && i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--demo") && !demo)
            demo = true;
        else if (arg == QLatin1String("--server") && server.isEmpty() && i + 1 < args.size())
            server = args[++i];
        else if (!arg.startsWith(QLatin1Char('-')) && file.isEmpty() && !arg.isEmpty())
            file = arg;
        else
            valid = false;
    }
    if (!valid || file.isEmpty() == server.isEmpty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // The server form creates the tables in an existing server database; the URL is parsed only
    // here, after the argument shape was accepted.
    if (!server.isEmpty()) {
        const std::optional<ServerAddress> address = serverArgument(server);
        if (!address)
            return kExitUsage;
        const QString error = DatabaseInit::createServerDatabase(*address, demo);
        if (!error.isEmpty()) {
            printError(error);
            return kExitFailed;
        }
        return 0;
    }

    const QString error = DatabaseInit::createDatabase(file, demo);
    if (!error.isEmpty()) {
        printError(error);
        return kExitFailed;
    }
    return 0;
}
