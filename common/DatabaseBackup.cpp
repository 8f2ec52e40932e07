#include "common/DatabaseBackup.h"

#include "common/Database.h"
#include "common/SafeFile.h"

#include "common/SchemaCheck.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace DatabaseBackup {

namespace {

constexpr int BusyMs = 10000; ///< a save of the other program is waited for this long

/// A connection closed when it goes.
struct Connection
{
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close(db); }
    QString error() const { return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"); }
};

QString russian(const QString &what, const QString &engineWords)
{
    return what + QStringLiteral(" (") + engineWords + QStringLiteral(")");
}

} // namespace

QString backup(const QString &source, const QString &destination)
{
    if (!QFileInfo::exists(source))
        return QStringLiteral("Файл базы данных не найден: ") + source;
    if (QFileInfo::exists(destination))
        return QStringLiteral("Файл уже существует, резервная копия не записана: ") + destination;

    Connection from, to;
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return russian(QStringLiteral("База данных не открывается"), from.error());
    sqlite3_busy_timeout(from.db, BusyMs);
    // The copy is made beside the destination and takes its name only when whole: a copy cut
    // short by a full disk or a crash never passes for a backup.
    files::SafeFile file(destination);
    if (!file.open())
        return file.error();
    const QString copyPath = file.temporaryPath();
    const auto removeCompanions = [&copyPath] {
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(copyPath + QLatin1String(suffix));
    };
    if (sqlite3_open_v2(QFile::encodeName(copyPath).constData(), &to.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return russian(QStringLiteral("Файл резервной копии не создается"), to.error());

    QString failure;
    if (sqlite3_backup *copy = sqlite3_backup_init(to.db, "main", from.db, "main")) {
        int rc = SQLITE_OK;
        // All pages in one step: a consistent state of the archive as it is now, saved runs
        // still in the write-ahead log included.
        while ((rc = sqlite3_backup_step(copy, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(50);
        sqlite3_backup_finish(copy);
        if (rc != SQLITE_DONE)
            failure = russian(QStringLiteral("Резервная копия не записана"), Database::inRussian(rc, QString::fromUtf8(sqlite3_errstr(rc))));
    } else {
        failure = russian(QStringLiteral("Резервная копия не записана"), to.error());
    }
    if (failure.isEmpty() && sqlite3_exec(to.db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        failure = russian(QStringLiteral("Резервная копия не записана"), to.error());
    sqlite3_close(to.db);
    to.db = nullptr;
    removeCompanions();
    if (failure.isEmpty() && !file.commitNew())
        failure = file.error();
    return failure;
}

bool check(const QString &file, QStringList *problems)
{
    problems->clear();
    if (!QFileInfo::exists(file)) {
        *problems << QStringLiteral("Файл не найден: ") + file;
        return false;
    }
    Connection c;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &c.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *problems << russian(QStringLiteral("Файл не открывается как база данных"), c.error());
        return false;
    }
    sqlite3_busy_timeout(c.db, BusyMs);
    const auto rows = [&](const char *sql, QStringList *out) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(c.db, sql, -1, &st, nullptr) != SQLITE_OK)
            return false;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList fields;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                fields << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            out->append(fields.join(QLatin1Char(' ')));
        }
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    };
    QStringList integrity;
    if (!rows("PRAGMA integrity_check", &integrity)) {
        *problems << russian(QStringLiteral("Файл не читается как база данных"), c.error());
        return false;
    }
    if (!(integrity.size() == 1 && integrity.first() == QLatin1String("ok")))
        for (const QString &line : integrity)
            *problems << QStringLiteral("Нарушена структура файла: ") + line;
    // A file of another make or version: every table and column that is not as the programs
    // expect, not only the first, which is all a program names when it refuses the file.
    QString failure;
    const std::optional<QStringList> mismatches = SchemaCheck::mismatches(c.db, &failure);
    if (!mismatches) {
        *problems << russian(QStringLiteral("Таблицы не проверяются"), failure);
        return false;
    }
    *problems << *mismatches;
    QStringList links;
    if (!rows("PRAGMA foreign_key_check", &links)) {
        *problems << russian(QStringLiteral("Связи таблиц не проверяются"), c.error());
        return false;
    }
    for (const QString &line : links)
        *problems << QStringLiteral("Строка без записи, к которой она относится (таблица, строка, таблица-владелец): ") + line;
    return true;
}

} // namespace DatabaseBackup
