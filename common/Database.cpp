#include "common/Database.h"

#include "common/SchemaCheck.h"
#include "common/ServerDatabase.h"
#include "common/SqlDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

namespace Database {

namespace {

/// The server's five-character state (SQLSTATE, "42703"); the file's engine gives numbers of
/// at most four digits.
bool isServerState(const QString &code)
{
    if (code.size() != 5)
        return false;
    for (const QChar c : code)
        if (!(c.isDigit() || (c >= u'A' && c <= u'Z')))
            return false;
    return true;
}

/// The server's message as the user reads it: its first line, without the severity
/// ("ERROR:  column "x" does not exist"), the meaning in Russian before it as for the file.
QString serverInRussian(const QString &state, const QString &words)
{
    QString text = words.section(QLatin1Char('\n'), 0, 0).trimmed();
    for (const char *severity : {"ERROR:", "FATAL:", "PANIC:"})
        if (text.startsWith(QLatin1String(severity)))
            text = text.mid(qstrlen(severity)).trimmed();
    static const struct
    {
        const char *state; ///< a whole state, or its two-character class
        const char *meaning;
    } meanings[] = {
        {"42703", "Нет такого поля"},
        {"42P01", "Нет такой таблицы"},
        {"42P07", "Таблица с таким именем уже есть"},
        {"42601", "Ошибка в тексте запроса"},
        {"42883", "Ошибка в тексте запроса"},
        {"42501", "Нет прав на эту работу с базой данных на сервере"},
        {"25006", "База данных открыта только для чтения"},
        {"53100", "Недостаточно места на диске сервера"},
        {"55P03", "База данных занята другой программой"},
        {"40P01", "База данных занята другой программой"},
        {"40001", "База данных занята другой программой"},
        {"57", "Сервер базы данных недоступен"},
        {"08", "Нет связи с сервером базы данных"},
    };
    for (const auto &m : meanings)
        if (state.startsWith(QLatin1String(m.state)))
            return QString::fromUtf8(m.meaning) + QStringLiteral(" (") + text + QLatin1Char(')');
    return text;
}

} // namespace

QString engineMessage(const QSqlError &error)
{
    QString message = error.databaseText().trimmed();
    if (message.isEmpty())
        message = error.driverText().trimmed();
    if (message.isEmpty())
        message = error.text().trimmed();
    // A failure is never reported as an empty text, which callers read as success.
    if (message.isEmpty())
        message = QStringLiteral("database error");
    const QString code = error.nativeErrorCode();
    if (isServerState(code))
        return serverInRussian(code, message);
    bool numeric = false;
    const int number = code.toInt(&numeric);
    return inRussian(numeric ? number : 0, message);
}

namespace {

/// The result code the words tell when the caller has none (or only the general one).
int codeOfWords(const QString &words)
{
    if (words.contains(QLatin1String("database is locked")))
        return SQLITE_BUSY;
    if (words.contains(QLatin1String("readonly database")))
        return SQLITE_READONLY;
    if (words.contains(QLatin1String("database or disk is full")))
        return SQLITE_FULL;
    if (words.contains(QLatin1String("malformed")))
        return SQLITE_CORRUPT;
    if (words.contains(QLatin1String("file is not a database")))
        return SQLITE_NOTADB;
    return SQLITE_ERROR;
}

} // namespace

QString inRussian(int code, const QString &engineWords)
{
    // The engine's primary result codes (the low byte of an extended one).
    int primary = code & 0xff;
    if (primary == SQLITE_OK || primary == SQLITE_ERROR)
        primary = codeOfWords(engineWords);
    QString meaning;
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        meaning = QStringLiteral("База данных занята другой программой");
        break;
    case SQLITE_READONLY:
        meaning = QStringLiteral("База данных открыта только для чтения");
        break;
    case SQLITE_IOERR:
        meaning = QStringLiteral("Ошибка чтения или записи файла базы данных");
        break;
    case SQLITE_CORRUPT:
        meaning = QStringLiteral("Файл базы данных поврежден");
        break;
    case SQLITE_FULL:
        meaning = QStringLiteral("Недостаточно места на диске");
        break;
    case SQLITE_CANTOPEN:
        meaning = QStringLiteral("Файл базы данных не открывается");
        break;
    case SQLITE_NOTADB:
        meaning = QStringLiteral("Файл не является базой данных");
        break;
    case SQLITE_ERROR:
        // The general code: the words say which of the user's mistakes it was.
        if (engineWords.contains(QLatin1String("already exists")))
            meaning = QStringLiteral("Таблица с таким именем уже есть");
        else if (engineWords.startsWith(QLatin1String("no such table")))
            meaning = QStringLiteral("Нет такой таблицы");
        else if (engineWords.startsWith(QLatin1String("no such column")))
            meaning = QStringLiteral("Нет такого поля");
        else if (engineWords.contains(QLatin1String("syntax error")))
            meaning = QStringLiteral("Ошибка в тексте запроса");
        break;
    default:
        break;
    }
    if (meaning.isEmpty() || engineWords.startsWith(meaning))
        return engineWords;
    return meaning + QStringLiteral(" (") + engineWords + QLatin1Char(')');
}

namespace {

const QString DateTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

} // namespace

QString dateTimeText(const QDateTime &when)
{
    return when.isValid() ? when.toLocalTime().toString(DateTimeFormat) : QString();
}

std::optional<QDateTime> parseDateTimeText(const QString &text)
{
    QDateTime when = QDateTime::fromString(text, DateTimeFormat);
    // fromString also takes texts that only look alike (a one-digit field); the stored form
    // is the one dateTimeText writes.
    if (!when.isValid() || when.toString(DateTimeFormat) != text)
        return std::nullopt;
    return when;
}

namespace {

enum class Pages { Checked, Trusted };

// The file must be the database this program expects before anything is read or written:
// a file of another make, or one cut short, would otherwise open and fail at the first save
// after a whole run. The page check reads the whole file (seconds on an archive of many
// years), so it runs when a program starts; a reconnect of the same program (F5) compares
// the tables only.
std::optional<QString> checkContent(QSqlDatabase &db, Pages pages)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return QStringLiteral("not a database connection");
    sqlite3 *engine = *static_cast<sqlite3 *const *>(handle.constData());
    const QString file = QDir::toNativeSeparators(QUrl(db.databaseName()).toLocalFile());
    const auto refused = [&file](const QString &why) {
        return QStringLiteral("База данных %1 не открыта. %2").arg(file, why);
    };
    QString failure;
    const std::optional<QStringList> mismatches = SchemaCheck::mismatches(engine, &failure);
    if (!mismatches) // the engine could not read the schema at all: not a database, or damaged
        return refused(inRussian(sqlite3_extended_errcode(engine), failure));
    if (!mismatches->isEmpty()) {
        QString why = mismatches->first();
        if (mismatches->size() > 1)
            why += QStringLiteral(" (всего несоответствий: %1, все их называет tk710-db check)").arg(mismatches->size());
        return refused(why);
    }
    if (pages == Pages::Checked)
        if (const std::optional<QString> damage = SchemaCheck::damage(engine))
            return refused(*damage);
    return std::nullopt;
}

std::optional<QString> check(QSqlDatabase &db, Pages pages)
{
    if (std::optional<QString> failure = checkContent(db, pages))
        return failure;
    // Only a sound file is touched: WAL is already set by the init command, so this
    // changes nothing on disk for a file it made.
    if (QString error = setUpConnection(db); !error.isEmpty())
        return error;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
        return engineMessage(q.lastError());
    return std::nullopt;
}

} // namespace

std::optional<QString> reopen(const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    db.close();
    if (!db.open())
        return engineMessage(db.lastError());
    if (dialect::onServer(db)) {
        QString why = setUpConnection(db);
        const std::optional<QStringList> found =
            why.isEmpty() ? ServerDatabase::mismatches(db, &why) : std::optional<QStringList>();
        if (found && found->isEmpty())
            return std::nullopt;
        db.close();
        return found ? found->first() : why;
    }
    std::optional<QString> failure = check(db, Pages::Trusted);
    if (failure)
        db.close();
    return failure;
}

std::optional<QString> open(const QString &path, const QString &connectionName)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("Файл базы данных не найден: %1").arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    std::optional<QString> failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        // mode=rw: SQLite itself refuses to create the file should it vanish meanwhile.
        db.setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            failure = engineMessage(db.lastError());
        else
            failure = check(db, Pages::Checked);
        if (failure)
            db.close();
    }
    if (failure)
        QSqlDatabase::removeDatabase(connectionName);
    return failure;
}

QString setUpConnection(QSqlDatabase &db, bool readOnly)
{
    QStringList statements;
    if (dialect::onServer(db))
        statements << ServerDatabase::sessionSettings();
    else
        statements << QStringLiteral("PRAGMA foreign_keys = ON");
    if (readOnly)
        statements << (dialect::onServer(db) ? QStringLiteral("SET default_transaction_read_only = on")
                                             : QStringLiteral("PRAGMA query_only = ON"));
    QSqlQuery q(db);
    for (const QString &statement : std::as_const(statements))
        if (!q.exec(statement))
            return engineMessage(q.lastError());
    return {};
}

void close(const QString &connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isValid() && db.isOpen() && !dialect::onServer(db)) {
            // What the write-ahead log holds goes into the file itself, so a copy of the file
            // made after the program closed holds every run.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace Database

WriteTransaction::WriteTransaction(QSqlDatabase db) : m_db(std::move(db))
{
    QSqlQuery q(m_db);
    // The file takes its write lock at once, so two programs writing wait for each other
    // instead of failing half-way; the server locks row by row and waits by itself.
    m_active = q.exec(dialect::onServer(m_db) ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    if (!m_active)
        m_error = Database::engineMessage(q.lastError());
}

WriteTransaction::~WriteTransaction()
{
    if (m_active)
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
}

bool WriteTransaction::commit()
{
    if (!m_active)
        return false;
    QSqlQuery q(m_db);
    if (q.exec(QStringLiteral("COMMIT"))) {
        m_active = false;
        return true;
    }
    m_error = Database::engineMessage(q.lastError());
    QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    m_active = false;
    return false;
}
