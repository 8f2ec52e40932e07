// Making a new TK710DB.db: schema, the controller's initial rows, optional demo data.
//
// The file is built under a temporary name next to the target and only renamed into place
// once it is complete and closed, so the programs never find a half-made database under the
// real name, whatever happens to the init command.
#include "common/DatabaseInit.h"

#include "common/Database.h"
#include "common/ServerDatabase.h"
#include "common/SqlDialect.h"

#include "common/DemoData.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <utility>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

// The schema script lives in the library's resources; a static library needs them registered
// explicitly (outside any namespace).
static void registerCommonResources()
{
    Q_INIT_RESOURCE(common);
}

namespace DatabaseInit {

namespace {

constexpr int kStandCount = 10;
constexpr int kPositionCount = 100;

// Splits a script into statements: a statement ends with ';' at the end of a line, and "--"
// starts a comment to the end of the line. The schema has no string literals, so a "--" is
// always a comment.
QStringList splitScript(const QString &script)
{
    QStringList statements;
    QString current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        QString line = rawLine;
        const qsizetype comment = line.indexOf(QLatin1String("--"));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (!current.isEmpty())
            current += QLatin1Char('\n');
        current += line;
        if (current.endsWith(QLatin1Char(';'))) {
            current.chop(1);
            statements << current.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

QString exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return {};
    return QStringLiteral("Database statement failed (%1): %2")
        .arg(sql.section(QLatin1Char('\n'), 0, 0), query.lastError().text());
}

QString insertStands(QSqlDatabase &db, qint64 pointTip)
{
    for (int stand = 1; stand <= kStandCount; ++stand) {
        Fields fields{{QStringLiteral("PNumStend"), stand},
                      {QStringLiteral("PPointTip"), pointTip},
                      {QStringLiteral("PChecked"), false}};
        for (int position = 1; position <= kPositionCount; ++position)
            fields.append({QStringLiteral("PCh%1").arg(position), false});
        if (QString error = insertRow(db, QStringLiteral("TableStend"), fields); !error.isEmpty())
            return error;
    }
    return {};
}

// The manual-mode defaults the controller would otherwise append on first use; voltage,
// current, angle and lower limit stay empty until the operator types them.
QString insertHand(QSqlDatabase &db)
{
    const QVariant empty;
    return insertRow(db, QStringLiteral("THand"),
                     {{QStringLiteral("PVoltage"), empty},
                      {QStringLiteral("PTok"), empty},
                      {QStringLiteral("PPerU"), 100.0},
                      {QStringLiteral("PPerI"), 100.0},
                      {QStringLiteral("PKM"), 1.0},
                      {QStringLiteral("PLC"), 0},
                      {QStringLiteral("PAngle"), empty},
                      {QStringLiteral("PTimeM"), 0},
                      {QStringLiteral("PTimeS"), 10},
                      {QStringLiteral("PDop"), 1.0},
                      {QStringLiteral("PDopMin"), empty},
                      {QStringLiteral("PFreq"), 50.0},
                      {QStringLiteral("PInversionTok"), false},
                      {QStringLiteral("PPerUProgon"), 100.0},
                      {QStringLiteral("PPerIProgon"), 100.0},
                      {QStringLiteral("PTimeMProgon"), 10},
                      {QStringLiteral("PTimeSProgon"), 0},
                      {QStringLiteral("PProgon"), false}});
}

QString fillInOneTransaction(QSqlDatabase &db, const QStringList &statements, bool demo)
{
    QString error;
    for (const QString &statement : statements) {
        error = exec(db, statement);
        if (!error.isEmpty())
            return error;
    }
    qint64 pointTip = 0;
    if (demo) {
        error = DemoData::insertDemoData(db, pointTip);
        if (!error.isEmpty())
            return error;
    }
    error = insertStands(db, pointTip);
    if (error.isEmpty())
        error = insertHand(db);
    return error;
}

// Builds the whole database in `file`, in the default rollback-journal mode, and switches it
// to WAL as the last step. WAL mode is recorded in the file itself; closing the only
// connection checkpoints and removes the -wal and -shm companions.
QString buildFile(const QString &file, const QStringList &statements, bool demo)
{
    const QString connection =
        QStringLiteral("tk710-db-init-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        if (!db.open()) {
            error = QStringLiteral("Cannot create database file %1: %2")
                        .arg(QDir::toNativeSeparators(file), db.lastError().text());
        } else {
            error = exec(db, QStringLiteral("BEGIN IMMEDIATE"));
            if (error.isEmpty()) {
                error = fillInOneTransaction(db, statements, demo);
                if (error.isEmpty())
                    error = exec(db, QStringLiteral("COMMIT"));
                if (!error.isEmpty())
                    exec(db, QStringLiteral("ROLLBACK"));
            }
            if (error.isEmpty()) {
                QSqlQuery mode(db);
                if (!mode.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !mode.next()
                    || mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
                    error = QStringLiteral("Cannot switch the database to WAL journal mode: %1")
                                .arg(mode.lastError().text());
            }
            if (error.isEmpty())
                error = exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return error;
}

const QStringList &companionSuffixes()
{
    static const QStringList suffixes{QStringLiteral("-journal"), QStringLiteral("-wal"),
                                      QStringLiteral("-shm")};
    return suffixes;
}

// Removes the temporary database and its companions unless the file made it into place.
class TemporaryDatabase
{
public:
    explicit TemporaryDatabase(QString file) : m_file(std::move(file)) {}
    ~TemporaryDatabase()
    {
        if (m_keep)
            return;
        QFile::remove(m_file);
        for (const QString &suffix : companionSuffixes())
            QFile::remove(m_file + suffix);
    }
    TemporaryDatabase(const TemporaryDatabase &) = delete;
    TemporaryDatabase &operator=(const TemporaryDatabase &) = delete;

    const QString &file() const { return m_file; }
    void keep() { m_keep = true; }

private:
    QString m_file;
    bool m_keep = false;
};

// Gives the complete file `from` the name `to` unless that name is taken, in one step of the
// file system, so that of two inits of one name exactly one gets it. Empty on success; else
// *taken tells whether the name was there.
QString takeName(const QString &from, const QString &to, bool *taken)
{
    *taken = false;
#ifdef Q_OS_WIN
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                    MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD code = GetLastError();
    *taken = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    return qt_error_string(int(code));
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    bool moved = false;
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    moved = renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0;
    if (!moved && errno != EINVAL && errno != ENOSYS) { // else the file system cannot: a link below
        *taken = errno == EEXIST;
        return QString::fromLocal8Bit(std::strerror(errno));
    }
#endif
    if (!moved) {
        // A second name for the file fails when the name exists; then the first name goes.
        if (::link(source.constData(), target.constData()) != 0) {
            *taken = errno == EEXIST;
            return QString::fromLocal8Bit(std::strerror(errno));
        }
        ::unlink(source.constData()); // should it stay, the next init removes it as a leftover
    }
    // The new name itself survives a power cut only once the folder is written.
    const QByteArray folder = QFile::encodeName(QFileInfo(to).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return {};
#endif
}

// How long a temporary file of an init stays untouched before it counts as left behind by an
// interrupted init. An init writes its file in well under a second; one that is still running
// is never this far behind, so its file is never taken away.
constexpr qint64 LeftoverAgeSecs = 10 * 60;

// The temporary files of inits in `folder` (".NAME.<uuid>.init" and the engine's
// -journal/-wal/-shm beside it) that nobody has written for LeftoverAgeSecs go.
void removeLeftovers(const QDir &folder)
{
    static const QRegularExpression temporary(
        QStringLiteral("^\\..+\\.[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.init(-journal|-wal|-shm)?$"));
    // A file and its companions go together, by the newest of them.
    QHash<QString, QList<QFileInfo>> groups;
    QHash<QString, QDateTime> newest;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QRegularExpressionMatch match = temporary.match(entry.fileName());
        if (!match.hasMatch())
            continue;
        const QString base = entry.fileName().chopped(match.capturedLength(1));
        groups[base].append(entry);
        const QDateTime written = entry.lastModified();
        if (!newest.contains(base) || newest.value(base) < written)
            newest.insert(base, written);
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        if (newest.value(group.key()).secsTo(now) < LeftoverAgeSecs)
            continue;
        for (const QFileInfo &file : group.value())
            QFile::remove(file.absoluteFilePath());
    }
}

} // namespace

QString insertRow(QSqlDatabase &db, const QString &table, const Fields &fields, qint64 *rowId)
{
    QStringList columns;
    QStringList marks;
    for (const auto &field : fields) {
        columns << field.first;
        marks << QStringLiteral("?");
    }
    QSqlQuery query(db);
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    if (!query.prepare(rowId ? dialect::returningKey(db, insert) : insert))
        return QStringLiteral("Cannot insert into %1: %2").arg(table, query.lastError().text());
    for (const auto &field : fields)
        query.addBindValue(dialect::bindable(field.second));
    if (!query.exec())
        return QStringLiteral("Cannot insert into %1: %2").arg(table, query.lastError().text());
    if (rowId)
        *rowId = dialect::insertedKey(query).toLongLong();
    return {};
}

namespace {

QStringList scriptStatements(const QString &resource)
{
    registerCommonResources();
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return splitScript(QString::fromUtf8(file.readAll()));
}

} // namespace

QStringList schemaStatements()
{
    return scriptStatements(QStringLiteral(":/common/schema.sql"));
}

QStringList registerStatements()
{
    return scriptStatements(QStringLiteral(":/common/register.sql"));
}

QString createdTable(const QString &statement, qsizetype *at)
{
    static const QRegularExpression createTable(QStringLiteral("^CREATE\\s+TABLE\\s+(\\w+)"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = createTable.match(statement);
    if (at)
        *at = match.capturedStart(1);
    return match.captured(1);
}

QStringList tableNames(const QStringList &statements)
{
    QStringList names;
    for (const QString &statement : statements)
        if (const QString table = createdTable(statement); !table.isEmpty())
            names << table;
    return names;
}

QStringList tableNames()
{
    return tableNames(schemaStatements());
}

QString createDatabase(const QString &path, bool demo)
{
    if (path.isEmpty())
        return QStringLiteral("No database file given");
    const QFileInfo target(path);
    const QString nativePath = QDir::toNativeSeparators(path);
    if (target.exists() || target.isSymLink())
        return QStringLiteral("Database file already exists: %1").arg(nativePath);
    const QDir folder = target.absoluteDir();
    if (!folder.exists())
        return QStringLiteral("Folder does not exist: %1").arg(QDir::toNativeSeparators(folder.path()));

    const QStringList statements = schemaStatements() + registerStatements();
    if (statements.isEmpty())
        return QStringLiteral("The schema script is missing from this program");

    removeLeftovers(folder);

    // Same folder, so the final rename stays on one file system; a fresh name per attempt.
    const QString temporaryName = folder.filePath(QStringLiteral(".%1.%2.init").arg(
        target.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (QFileInfo::exists(temporaryName))
        return QStringLiteral("Temporary file already exists: %1").arg(QDir::toNativeSeparators(temporaryName));
    TemporaryDatabase temporary(temporaryName);

    if (QString error = buildFile(temporary.file(), statements, demo); !error.isEmpty())
        return error;
    for (const QString &suffix : companionSuffixes()) {
        if (QFileInfo::exists(temporary.file() + suffix))
            return QStringLiteral("The new database was not closed cleanly (%1 left behind)")
                .arg(QDir::toNativeSeparators(temporary.file() + suffix));
    }

    // The engine has synced the file at its last checkpoint; now it takes the name, unless
    // another init (or anyone) has taken it meanwhile.
    bool taken = false;
    if (const QString error = takeName(temporary.file(), target.absoluteFilePath(), &taken); !error.isEmpty()) {
        if (taken)
            return QStringLiteral("Database file already exists: %1").arg(nativePath);
        return QStringLiteral("Cannot move the new database to %1: %2").arg(nativePath, error);
    }
    temporary.keep();
    return {};
}

namespace {

/// The tables a bench works in (its stands, the manual mode, the current run's steps): on a
/// server shared by several benches each has its own in its schema.
const QStringList BenchTables{QStringLiteral("TTestBuf"), QStringLiteral("TableStend"), QStringLiteral("THand")};

/// The bench's working tables in its schema, with their first rows; the lab's archive exists.
QString addBench(QSqlDatabase &db, const ServerAddress &address, bool demo)
{
    const QString schema = address.benchSchema();
    QString error = exec(db, QStringLiteral("CREATE SCHEMA %1").arg(schema));
    for (const QString &statement : dialect::forServer(schemaStatements())) {
        qsizetype at = 0;
        if (error.isEmpty() && BenchTables.contains(createdTable(statement, &at)))
            error = exec(db, QString(statement).insert(at, schema + QLatin1Char('.')));
    }
    // The connection finds the bench's schema first now: the rows go there.
    qint64 pointTip = 0;
    if (error.isEmpty() && demo) {
        QSqlQuery first(db);
        if (first.exec(QStringLiteral("SELECT MIN(PIndex) FROM TTip")) && first.next())
            pointTip = first.value(0).toLongLong();
    }
    if (error.isEmpty())
        error = insertStands(db, pointTip);
    if (error.isEmpty())
        error = insertHand(db);
    return error;
}

} // namespace

QString createServerDatabase(const ServerAddress &address, bool demo)
{
    const QString connection = QStringLiteral("tk710-db-init-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (const std::optional<QString> failure = ServerDatabase::connect(address, connection))
        return *failure;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        QSqlQuery q(db);
        const bool archive = q.exec(QStringLiteral("SELECT to_regclass('public.tmeasure') IS NOT NULL")) && q.next() &&
                             q.value(0).toBool();
        const QString schema = address.benchSchema();
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_namespace WHERE nspname = ?"));
        q.addBindValue(schema);
        const bool benchThere = !schema.isEmpty() && q.exec() && q.next() && q.value(0).toInt() > 0;
        if (archive && schema.isEmpty()) {
            error = QStringLiteral("The database %1 already has the archive's tables; nothing was changed")
                        .arg(address.displayText());
        } else if (benchThere) {
            error = QStringLiteral("The database %1 already has the working tables of bench %2; nothing was changed")
                        .arg(address.displayText(), address.bench);
        } else {
            // One transaction: the server makes tables transactionally, so a failure leaves
            // the database as it was.
            error = exec(db, QStringLiteral("BEGIN"));
            if (error.isEmpty() && !archive)
                error = fillInOneTransaction(db, dialect::forServer(schemaStatements() + registerStatements()), demo);
            if (error.isEmpty() && !schema.isEmpty())
                error = addBench(db, address, demo);
            if (error.isEmpty())
                error = exec(db, QStringLiteral("COMMIT"));
            if (!error.isEmpty())
                exec(db, QStringLiteral("ROLLBACK"));
        }
    }
    // Closed once its statements are gone: a prepared one is freed on the server as it goes.
    Database::close(connection);
    return error;
}

} // namespace DatabaseInit
