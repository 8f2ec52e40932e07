/*
 * Measures how fast a made-up run of ten stands of 100 meters at 30 points is saved to the archive
 * in four ways: by the program's archive writer; by a hand-written SQLite floor that copies the
 * same rows in one transaction; by posting them one INSERT at a time; and by the writer into a
 * PostgreSQL server. BigRun supplies the run. Each local try opens a new archive, times the
 * writer, and then reads the writer's rows back for engineFloor. Only the last try adds the
 * row-by-row copy, prints the medians and builds the group protocol workbooks from the same run.
 * Any failure stops further tries and makes the result 1.
 */
#include "benchmarks/SaveBenchmark.h"

#include "bench/data/ArchiveWriter.h"
#include "bench/data/GroupProtocolBuilder.h"
#include "bench/data/TFdataReport.h"
#include "common/Database.h"
#include "common/DatabaseInit.h"
#include "common/ServerDatabase.h"
#include "common/RegistryIni.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/MadeUpRun.h"

#include <QDir>

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>

#include <sqlite3.h>

namespace benchmarks {

namespace {

// Each save makes 10 × 100 × 30 = 30 000 TResult rows from these.
constexpr int Stands = 10;
constexpr int Positions = 100;
constexpr int Points = 30;

/// Ten stands of 100 meters, 30 error points, every meter measured.
struct BigRun : fixtures::MadeUpRun
{
    // The third argument picks the error as 0.001 × (m mod 700) − 0.3, so values run from −0.3 to
    // 0.399. For example, 1000 gives 300 and so 0.0, and 705 gives 5 and so −0.295.
    BigRun() : MadeUpRun(Stands, Positions, Points, [](int, int, int m) { return 0.001 * (m % 700) - 0.3; }) {}
};

/// The rows the writer made, posted again one INSERT at a time, each its own transaction.
QString rowByRow(QSqlDatabase db)
{
    // All rows are read into memory before the first insert, so the SELECT has finished before any
    // row is added and never sees the copies.
    QSqlQuery copy(db);
    if (!copy.exec(QStringLiteral("SELECT PSecIndex, PPointNumber, PPersentU, PPersentI, PKM, PMeasure, PSKOMeasure, "
                                  "PMeasureMax, PMeasureMin, PInverseTok, PCountMeasure, PTimeM, PTimeS, PAngle "
                                  "FROM TResult")))
        return copy.lastError().text();
    QList<QVariantList> rows;
    while (copy.next()) {
        QVariantList row;
        // 14 columns, the ones named in the SELECT, in the same order as the INSERT lists them.
        for (int c = 0; c < 14; ++c)
            row << copy.value(c);
        rows << row;
    }
    QSqlQuery insert(db);
    for (const QVariantList &row : rows) {
        // The statement is prepared again for every row, so the figure includes one parse per row.
        if (!insert.prepare(QStringLiteral("INSERT INTO TResult (PSecIndex, PPointNumber, PPersentU, PPersentI, PKM, "
                                           "PMeasure, PSKOMeasure, PMeasureMax, PMeasureMin, PInverseTok, "
                                           "PCountMeasure, PTimeM, PTimeS, PAngle) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
            return insert.lastError().text();
        for (int c = 0; c < row.size(); ++c)
            insert.bindValue(c, row.at(c));
        // The first failing insert ends the copy with its error text; rows inserted before it
        // stay.
        if (!insert.exec())
            return insert.lastError().text();
    }
    // An empty text means every row was copied, and TResult then holds each row twice over.
    return {};
}

/// The ten stands' group protocol workbooks of the run, from the built template; the time it
/// took, or a negative figure with the reason on stderr.
double workbooks(const BigRun &big, const fixtures::WorkDir &dir)
{
    // Entries are addressed from 1 to Stands, as the loops here use them; entry 0 is left
    // value-initialised.
    bench::StandArray stands{};
    for (int s = 1; s <= Stands; ++s) {
        stands[std::size_t(s)].Present = true;
        stands[std::size_t(s)].Tip = QStringLiteral("СЭО-101");
        // Every channel of each stand is marked on.
        stands[std::size_t(s)].Channel.fill(true);
    }
    bench::protocol::GroupRun run;
    // The steps are copied from the archive's points in their order, six fields each.
    for (const bench::ArchivePoint &p : big.run.points) {
        bench::protocol::Step step;
        step.number = p.number;
        step.percentU = p.percentU;
        step.percentI = p.percentI;
        step.measureMax = p.measureMax;
        step.measureMin = p.measureMin;
        step.countMeasure = p.countMeasure;
        run.steps << step;
    }
    // These are pointers into big and into the local stands array, so both have to outlive the
    // BuildGroupProtocol call below, which they do.
    run.results = &big.results;
    run.pointHasData = &big.hasData;
    run.stands = &stands;
    run.countStend = Stands;
    run.countCH = Positions;
    // Made-up serial numbers: stand 3, position 17 gives "3-17".
    run.serialNumber = [](int stand, int position) { return QStringLiteral("%1-%2").arg(stand).arg(position); };
    const auto registry = RegistryIni::openFile(dir.filePath(QStringLiteral("registry.ini")));
    bench::TFdataReport form(*registry);
    const QString folder = dir.filePath(QStringLiteral("Протоколы"));
    QDir().mkpath(folder);
    // Only the building of the workbooks is timed. The setup above and the creation of the folder
    // are not.
    QElapsedTimer clock;
    clock.start();
    const bench::protocol::Made made =
        bench::protocol::BuildGroupProtocol(run, form, fixtures::programPath(QStringLiteral("GReport.xlsx")), folder);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // Success needs an empty failure text and exactly one workbook per stand, ten here.
    if (!made.failure.isEmpty() || made.workbooks.size() != Stands) {
        std::fprintf(stderr, "workbooks failed: %s\n", qPrintable(made.failure));
        return -1;
    }
    return seconds;
}

/// The rows of the archive's three tables as stored, to be written again.
struct StoredRows
{
    QStringList columns;
    QList<QVariantList> rows;
};

// Returns nullopt when the query fails. Column names are taken from the result, so the copy needs
// no schema of its own. Ordering by PIndex keeps the rows in key order, so they go in ascending.
std::optional<StoredRows> readTable(QSqlDatabase db, const QString &table)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY PIndex").arg(table)))
        return std::nullopt;
    StoredRows t;
    for (int c = 0; c < q.record().count(); ++c)
        t.columns << q.record().fieldName(c);
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < t.columns.size(); ++c)
            row << q.value(c);
        t.rows << row;
    }
    return t;
}

/// The floor: the rows the writer made, written into another fresh archive straight through
/// SQLite's C API, prepared statements and one transaction, as the program's own connection
/// is set up (WAL, foreign keys). Values are converted before the clock starts. The time, or
/// a negative figure with the reason on stderr.
double engineFloor(QSqlDatabase saved)
{
    // A value converted ahead of time: type holds SQLITE_NULL, SQLITE_FLOAT, SQLITE_INTEGER or
    // SQLITE_TEXT, and only the member matching it is used when binding.
    struct Value
    {
        int type;
        qint64 integer;
        double real;
        QByteArray text;
    };
    struct Table
    {
        QByteArray insert;
        std::vector<std::vector<Value>> rows;
    };
    std::vector<Table> tables;
    // Read and later inserted in this order. With foreign_keys on, a row that refers to another
    // table can only go in after the row it refers to.
    for (const char *name : {"TMeasure", "TPositionCH", "TResult"}) {
        const std::optional<StoredRows> stored = readTable(saved, QString::fromLatin1(name));
        if (!stored) {
            std::fprintf(stderr, "save_engine: cannot read %s\n", name);
            return -1;
        }
        Table t;
        QStringList marks;
        for (int c = 0; c < stored->columns.size(); ++c)
            marks << QStringLiteral("?");
        // The INSERT lists the stored columns by name, PIndex among them, so the copy keeps the
        // writer's keys. For example, three columns give VALUES (?,?,?).
        t.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(QString::fromLatin1(name), stored->columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                       .toUtf8();
        for (const QVariantList &row : stored->rows) {
            std::vector<Value> values;
            for (const QVariant &v : row) {
                // Null is tested first, so a null number is bound as NULL rather than 0. Any type
                // other than double, int and long long is bound as UTF-8 text.
                if (v.isNull())
                    values.push_back({SQLITE_NULL, 0, 0, {}});
                else if (v.typeId() == QMetaType::Double)
                    values.push_back({SQLITE_FLOAT, 0, v.toDouble(), {}});
                else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
                    values.push_back({SQLITE_INTEGER, v.toLongLong(), 0, {}});
                else
                    values.push_back({SQLITE_TEXT, 0, 0, v.toString().toUtf8()});
            }
            t.rows.push_back(std::move(values));
        }
        tables.push_back(std::move(t));
    }

    // A fresh archive of its own, as the writer had.
    const fixtures::WorkDir fresh(true, true);
    const QByteArray path = fresh.databasePath().toLocal8Bit();
    sqlite3 *db = nullptr;
    // SQLITE_OPEN_CREATE is not passed, so the archive file must already exist or the open fails.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "save_engine: %s\n", sqlite3_errmsg(db));
        // sqlite3_close accepts both the handle a failed open may leave and a null one.
        sqlite3_close(db);
        return -1;
    }
    sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
    bool ok = true;
    QElapsedTimer clock;
    clock.start();
    // IMMEDIATE takes the write lock at the start, and all three tables then go in under one
    // commit.
    ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const Table &t : tables) {
        sqlite3_stmt *insert = nullptr;
        // After any failure ok stays false, so the remaining prepares, steps and the commit are
        // skipped. insert then stays null, which sqlite3_finalize accepts.
        ok = ok && sqlite3_prepare_v2(db, t.insert.constData(), int(t.insert.size()), &insert, nullptr) == SQLITE_OK;
        for (std::size_t r = 0; ok && r < t.rows.size(); ++r) {
            const std::vector<Value> &row = t.rows[r];
            for (std::size_t c = 0; c < row.size(); ++c) {
                const Value &v = row[c];
                // SQLite numbers statement parameters from 1.
                const int at = int(c) + 1;
                switch (v.type) {
                case SQLITE_NULL: sqlite3_bind_null(insert, at); break;
                case SQLITE_FLOAT: sqlite3_bind_double(insert, at, v.real); break;
                case SQLITE_INTEGER: sqlite3_bind_int64(insert, at, v.integer); break;
                // SQLITE_STATIC is enough here because the bytes live in tables until the function
                // returns, after the statement is finalised.
                default: sqlite3_bind_text(insert, at, v.text.constData(), int(v.text.size()), SQLITE_STATIC); break;
                }
            }
            // Resetting makes the statement ready for the next row. Bindings are not cleared, but
            // every row binds all of its columns again.
            ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
        }
        sqlite3_finalize(insert);
    }
    // On failure no COMMIT is sent, and the open transaction is rolled back when the connection is
    // closed below.
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!ok)
        std::fprintf(stderr, "save_engine: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok ? seconds : -1;
}

double median(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    // The middle of the sorted figures: index 2 for five, and the upper of the two middle ones for
    // an even count.
    return figures[figures.size() / 2];
}

} // namespace

int saveRun()
{
    // The writer and the engine's floor each save the run into a fresh archive a few times;
    // the median of each is reported, since a single commit waits on the disk by chance.
    constexpr int Tries = 5;
    // Built once and saved in every try, so the tries differ only in the archive they write to.
    const BigRun big;
    std::vector<double> saves, floors;
    int status = 0;
    // The loop ends after the first failure, since status is then no longer 0.
    for (int attempt = 1; attempt <= Tries && status == 0; ++attempt) {
        // Each try gets its own work folder and database file, which the open below connects to
        // under the name "benchmark".
        fixtures::WorkDir dir(true, true);
        if (const auto e = Database::open(dir.databasePath(), QStringLiteral("benchmark"))) {
            std::fprintf(stderr, "%s\n", qPrintable(*e));
            return 1;
        }
        {
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("benchmark"));
            QElapsedTimer clock;
            clock.start();
            const QString e = bench::archive::write(db, big.run);
            saves.push_back(double(clock.nsecsElapsed()) / 1e9);
            // The floor only runs after a successful save, since it copies the rows the writer
            // just stored; a failed save records −1 in its place.
            floors.push_back(e.isEmpty() ? engineFloor(db) : -1);
            if (!e.isEmpty() || floors.back() < 0) {
                std::fprintf(stderr, "save failed: %s\n", qPrintable(e));
                status = 1;
            } else if (attempt == Tries) {
                // Only the last try does the row-by-row copy, on the archive that try saved into,
                // and it is timed once rather than as a median.
                clock.restart();
                const QString slow = rowByRow(db);
                const double rowsOneByOne = double(clock.nsecsElapsed()) / 1e9;
                // Example: a save of 0.6 s and a floor of 0.4 s print save_vs_engine 1.50 x, and
                // 12 s row by row prints save_speedup 20.0 x.
                const double save = median(saves), floor = median(floors);
                if (!slow.isEmpty()) {
                    std::fprintf(stderr, "save failed: %s\n", qPrintable(slow));
                    status = 1;
                } else {
                    std::printf("save: %.3f s\n", save);
                    std::printf("save_engine: %.3f s\n", floor);
                    std::printf("save_vs_engine: %.2f x\n", save / floor);
                    std::printf("save_row_by_row: %.3f s\n", rowsOneByOne);
                    std::printf("save_speedup: %.1f x\n", rowsOneByOne / save);
                    // The workbooks read the same BigRun and are written into the last try's work
                    // folder.
                    const double books = workbooks(big, dir);
                    if (books < 0)
                        status = 1;
                    else
                        std::printf("workbooks: %.3f s\n", books);
                }
            }
        }
        // Closed in every try, also after a failed save, so the next try can open the same name
        // again.
        Database::close(QStringLiteral("benchmark"));
    }
    return status;
}

int saveRunOnServer(const ServerAddress &server)
{
    // The lab's server: the archive's tables made once when its database is empty; each save
    // is taken away again afterwards, so the server keeps what it had.
    const QString connection = QStringLiteral("benchmark-server");
    // When the first open returns an error text, the server's archive database is created and the
    // open is tried once more. The first error is printed only if the creation fails as well.
    if (const auto missing = ServerDatabase::open(server, connection)) {
        Database::close(connection);
        if (const QString e = DatabaseInit::createServerDatabase(server, true); !e.isEmpty()) {
            std::fprintf(stderr, "%s\n%s\n", qPrintable(*missing), qPrintable(e));
            return 1;
        }
        if (const auto e = ServerDatabase::open(server, connection)) {
            std::fprintf(stderr, "%s\n", qPrintable(*e));
            return 1;
        }
    }
    constexpr int Tries = 5;
    const BigRun big;
    std::vector<double> saves;
    int status = 0;
    {
        QSqlDatabase db = QSqlDatabase::database(connection);
        for (int attempt = 1; attempt <= Tries && status == 0; ++attempt) {
            QSqlQuery last(db);
            // The largest TMeasure key before the save, or 0 for an empty table. It is −1 when the
            // query fails, which counts as a failure and skips the delete.
            const qint64 before = last.exec(QStringLiteral("SELECT COALESCE(MAX(PIndex), 0) FROM TMeasure")) && last.next()
                                      ? last.value(0).toLongLong()
                                      : -1;
            QElapsedTimer clock;
            clock.start();
            const QString e = bench::archive::write(db, big.run);
            saves.push_back(double(clock.nsecsElapsed()) / 1e9);
            QSqlQuery drop(db);
            // The delete runs only after a good save with a known key. For example, with before at
            // 40, the TMeasure rows with PIndex 41 and above are removed.
            if (!e.isEmpty() || before < 0 ||
                !drop.exec(QStringLiteral("DELETE FROM TMeasure WHERE PIndex > %1").arg(before))) {
                std::fprintf(stderr, "save failed: %s\n", qPrintable(e.isEmpty() ? drop.lastError().text() : e));
                status = 1;
            }
        }
    }
    // Closed after the loop, whether or not a try failed.
    Database::close(connection);
    if (status == 0) {
        // The median of the saves. The result count is worked out from the constants, 10 × 100 ×
        // 30 = 30 000, and is not read back.
        std::printf("save_server: %.3f s\n", median(saves));
        std::printf("save_server_results: %d count\n", Stands * Positions * Points);
    }
    return status;
}

} // namespace benchmarks

