// Opening the shared database the programs' way: cascades on, WAL, and write transactions
// that either land whole or leave nothing.
#include "common/Database.h"
#include "common/DatabaseBackup.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/fixtures/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// Tests of the database layer against a fresh database file in a temporary work folder, plus the
// tk710-db command-line tool.
class TstDatabase : public QObject
{
    Q_OBJECT
private slots:
    void engineWordsInRussian_data();
    void engineWordsInRussian();
    void openedConnectionCascadesAndIsInWal();
    void writeTransactionLandsWholeOrNotAtAll();
    void dateTimeTextHasOneForm();
    void dateConditionsCompareStoredTexts();
    void backupWhileProgramsWorkHoldsEverySavedRun();
    void checkNamesWhatIsWrong();
    void fileNotAsExpectedIsRefusedAtOpen_data();
    void fileNotAsExpectedIsRefusedAtOpen();
};

namespace {
// Whole leaves the altered file as it is; Half truncates it to half its size; HalfNoLength also
// overwrites a header byte so the engine trusts the truncated length.
enum Cut { Whole, Half, HalfNoLength };

/// Runs each ';'-separated statement on the file, with the links off as a rebuild needs them.
void alter(const QString &file, const QString &sql)
{
    {
        // The connection lives in an inner block so that every QSqlDatabase and QSqlQuery handle
        // is gone before removeDatabase; otherwise Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "alter");
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // SkipEmptyParts drops the empty piece that a trailing ';' would leave.
        for (const QString &statement : sql.split(';', Qt::SkipEmptyParts))
            QVERIFY2(q.exec(statement), qPrintable(statement + ": " + q.lastError().text()));
        // The statement is released first so that close really is the last use of the file.
        q.finish();
        db.close(); // the last connection: the log goes into the file
    }
    QSqlDatabase::removeDatabase("alter");
}

int count(const QString &connection, const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(connection));
    // A failed query or an empty result gives -1, so it cannot be confused with a genuine count of
    // 0.
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}
} // namespace

void TstDatabase::openedConnectionCascadesAndIsInWal()
{
    fixtures::WorkDir dir;
    // open returns an error text on failure and nothing on success, so the negation checks that it
    // opened under connection "a".
    QVERIFY(!Database::open(dir.databasePath(), "a"));
    {
        QSqlQuery q(QSqlDatabase::database("a"));
        QVERIFY(q.exec("PRAGMA journal_mode") && q.next());
        QCOMPARE(q.value(0).toString(), QString("wal"));
        // This builds a chain of three rows, run → meter position → result, each child pointing to
        // its parent through PSecIndex.
        QVERIFY(q.exec("INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES ('2026-12-11T10:00:00', 1, 1)"));
        const qint64 run = q.lastInsertId().toLongLong();
        QVERIFY(q.exec(QString("INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh) VALUES (%1, 1, 1)").arg(run)));
        const qint64 position = q.lastInsertId().toLongLong();
        QVERIFY(q.exec(QString("INSERT INTO TResult (PSecIndex, PPointNumber) VALUES (%1, 1)").arg(position)));
        // Only the parent is deleted; the zero counts below show that foreign keys are enforced
        // and that the delete cascades through both levels.
        QVERIFY(q.exec(QString("DELETE FROM TMeasure WHERE PIndex = %1").arg(run)));
    }
    QCOMPARE(count("a", "SELECT COUNT(*) FROM TPositionCH"), 0);
    QCOMPARE(count("a", "SELECT COUNT(*) FROM TResult"), 0);
    Database::close("a");
    // close also removes the connection name, not just the open handle.
    QVERIFY(!QSqlDatabase::contains("a"));
}

void TstDatabase::writeTransactionLandsWholeOrNotAtAll()
{
    fixtures::WorkDir dir;
    QVERIFY(!Database::open(dir.databasePath(), "writer"));
    // Two connections to one file act as two programs sharing it.
    QVERIFY(!Database::open(dir.databasePath(), "reader"));
    const QString rows = "SELECT COUNT(*) FROM TTip";
    {
        // WriteTransaction begins on construction; when it leaves scope without commit, the
        // destructor rolls back.
        WriteTransaction t(QSqlDatabase::database("writer"));
        QVERIFY(t.isActive());
        QVERIFY(QSqlQuery(QSqlDatabase::database("writer")).exec("INSERT INTO TTip (PTip) VALUES ('A')"));
        QCOMPARE(count("reader", rows), 0); // not visible before the commit
    } // given up: rolled back
    // The writer itself sees no row either, so the insert was undone rather than just hidden from
    // the reader.
    QCOMPARE(count("writer", rows), 0);
    {
        WriteTransaction t(QSqlDatabase::database("writer"));
        QVERIFY(QSqlQuery(QSqlDatabase::database("writer")).exec("INSERT INTO TTip (PTip) VALUES ('B')"));
        QVERIFY(t.commit());
        QVERIFY(!t.isActive());
    }
    // Only 'B' is counted: the rolled-back 'A' never reached the file.
    QCOMPARE(count("reader", rows), 1);
    Database::close("writer");
    Database::close("reader");
}

void TstDatabase::dateTimeTextHasOneForm()
{
    // The 30 ms are there to check the fixed three-digit millisecond field.
    const QDateTime local(QDate(2026, 3, 7), QTime(9, 5, 4, 30));
    QCOMPARE(Database::dateTimeText(local), QString("2026-03-07T09:05:04.030"));
    // A UTC value is converted back to local time before formatting, so both calls give the same
    // text.
    QCOMPARE(Database::dateTimeText(local.toUTC()), QString("2026-03-07T09:05:04.030")); // stored as local time
    // An invalid date-time gives a null string rather than an empty-looking date.
    QVERIFY(Database::dateTimeText(QDateTime()).isNull());
    QCOMPARE(Database::parseDateTimeText("2026-03-07T09:05:04.030"), std::optional<QDateTime>(local));
    // Only the exact form parses: each of these lacks milliseconds, uses a space, omits the
    // month's leading zero, adds a zone, uses another layout, names an impossible day, or is
    // empty.
    for (const char *other : {"2026-03-07T09:05:04", "2026-03-07 09:05:04.030", "2026-3-07T09:05:04.030",
                              "2026-03-07T09:05:04.030Z", "07.03.2026 09:05:04", "2026-02-30T09:05:04.030", ""})
        QVERIFY2(!Database::parseDateTimeText(other), other);
}

void TstDatabase::dateConditionsCompareStoredTexts()
{
    fixtures::WorkDir dir;
    QVERIFY(!Database::open(dir.databasePath(), "a"));
    {
        QSqlQuery q(QSqlDatabase::database("a"));
        const QDateTime morning(QDate(2026, 12, 11), QTime(9, 59, 59, 999));
        QVERIFY(q.prepare("INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES (?, 1, 1)"));
        // The three runs are stored 1 ms before 10:00, exactly at 10:00:00.000, and at
        // 09:59:59.999 on the next day.
        for (const QDateTime &when : {morning, morning.addMSecs(1), morning.addDays(1)}) {
            q.addBindValue(Database::dateTimeText(when));
            QVERIFY(q.exec());
        }
        // "From 10:00 on that day": the text condition picks the runs by time.
        QVERIFY(q.prepare("SELECT COUNT(*) FROM TMeasure WHERE PDate >= ? AND PDate < ?"));
        // Fixed-width, zero-padded texts sort as plain strings in time order, so >= and < on the
        // stored text select by time; only the 10:00:00.000 run falls in [10:00 that day,
        // midnight).
        q.addBindValue(Database::dateTimeText(QDateTime(QDate(2026, 12, 11), QTime(10, 0))));
        q.addBindValue(Database::dateTimeText(QDateTime(QDate(2026, 12, 12), QTime(0, 0))));
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }
    Database::close("a");
}

void TstDatabase::backupWhileProgramsWorkHoldsEverySavedRun()
{
    // Both programs have the archive open; the controller has saved runs that still sit in
    // the write-ahead log, and the other program holds a read open meanwhile.
    fixtures::WorkDir dir;
    QVERIFY(!Database::open(dir.databasePath(), "controller"));
    QVERIFY(!Database::open(dir.databasePath(), "base"));
    QSqlQuery write(QSqlDatabase::database("controller"));
    QVERIFY(write.exec("PRAGMA wal_autocheckpoint = 0")); // the runs stay in the log
    for (int run = 0; run < 3; ++run)
        QVERIFY(write.exec("INSERT INTO TMeasure (PDate) VALUES ('2026-12-13T10:00:00.000')"));
    QSqlQuery read(QSqlDatabase::database("base"));
    // Stepping onto a row keeps a read open on the second connection while the backup runs.
    QVERIFY(read.exec("SELECT * FROM TMeasure") && read.next());
    QVERIFY(QFile::exists(dir.databasePath() + "-wal"));

    const QString copy = dir.filePath("copy.db");
    // backup returns an empty string on success and a message otherwise.
    QCOMPARE(DatabaseBackup::backup(dir.databasePath(), copy), QString());
    QVERIFY(!QFile::exists(copy + "-wal")); // one file, to be carried anywhere
    QVERIFY(!Database::open(copy, "copy"));
    // All three runs are in the copy, though they had only been written to the log.
    QCOMPARE(count("copy", "SELECT COUNT(*) FROM TMeasure"), 3);
    Database::close("copy");
    // An existing file is never replaced.
    const QByteArray before = fixtures::fileBytes(copy);
    // Backing up onto an existing name is refused with a message beginning "File already exists",
    // and the file's bytes stay the same.
    QVERIFY(DatabaseBackup::backup(dir.databasePath(), copy).startsWith("Файл уже существует"));
    QCOMPARE(fixtures::fileBytes(copy), before);
    // The open read is ended before its connection is closed.
    read.finish();
    Database::close("base");
    Database::close("controller");

    // The service command does the same.
    QProcess tool;
    // The tool takes the subcommand, the source and the target path; it is given 30 s to finish.
    tool.start(fixtures::programPath("tk710-db"), {"backup", dir.databasePath(), dir.filePath("second.db")});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY(!Database::open(dir.filePath("second.db"), "second"));
    QCOMPARE(count("second", "SELECT COUNT(*) FROM TMeasure"), 3);
    Database::close("second");

    // A disk that runs full (here a size limit, which the engine reports as an I/O error)
    // leaves no short copy under the name, nor anything beside it.
    const QString third = dir.filePath("third.db");
    // When the fixture cannot limit file size here, the rest is skipped with its reason.
    if (const QString why = fixtures::fullDiskUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    // underFileSizeLimit runs the lambda with a 16 * 1024 = 16384 byte file-size limit and returns
    // the lambda's result.
    const QString told = fixtures::underFileSizeLimit(16 * 1024, [&] { return DatabaseBackup::backup(dir.databasePath(), third); });
    QVERIFY2(told.startsWith("Резервная копия не записана"), qPrintable(told));
    QVERIFY(!QFile::exists(third));
    // Nor is any hidden file starting with ".third" left in the folder.
    QCOMPARE(QDir(dir.path()).entryList({".third*"}, QDir::Files | QDir::Hidden), QStringList());
}

void TstDatabase::checkNamesWhatIsWrong()
{
    fixtures::WorkDir dir;
    QStringList problems;
    // check returns whether the file could be read at all and fills the list with what does not
    // match.
    QVERIFY(DatabaseBackup::check(dir.databasePath(), &problems));
    QVERIFY(problems.isEmpty());

    // A meter row whose run is gone (written with the links off).
    {
        QVERIFY(!Database::open(dir.databasePath(), "loose"));
        QSqlQuery q(QSqlDatabase::database("loose"));
        // Turning foreign keys off on this connection lets a row refer to run 4711, which does not
        // exist.
        QVERIFY(q.exec("PRAGMA foreign_keys = OFF"));
        QVERIFY(q.exec("INSERT INTO TPositionCH (PSecIndex, PPositionCh) VALUES (4711, 1)"));
    }
    Database::close("loose");
    // The file is still readable, so check returns true, yet it reports exactly one problem,
    // naming the table.
    QVERIFY(DatabaseBackup::check(dir.databasePath(), &problems));
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains("TPositionCH"), qPrintable(problems.first()));

    // Not a database at all.
    QFile junk(dir.filePath("junk.db"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // 4096 'x' bytes: a file that does not start like a database.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    QVERIFY(!DatabaseBackup::check(junk.fileName(), &problems));
    QVERIFY(!problems.isEmpty());
    QProcess tool;
    tool.start(fixtures::programPath("tk710-db"), {"check", junk.fileName()});
    QVERIFY(tool.waitForFinished(30000));
    // The tool exits with 1 for a file that fails the check.
    QCOMPARE(tool.exitCode(), 1);
}

void TstDatabase::fileNotAsExpectedIsRefusedAtOpen_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("cut");            // Cut: the file cut in half afterwards
    QTest::addColumn<QStringList>("problems"); // what the check names; none: the file opens
    // The recursive query yields i = 1..3000, so 3000 runs are inserted and the file grows large
    // enough to be cut.
    const QString runs = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                         "INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) SELECT '2026-12-13T10:00:00.000', 1, 1 FROM n";
    QTest::newRow("sound, with runs") << runs << int(Whole) << QStringList();
    // An extra table and a column added at the end are accepted, so the file still opens.
    QTest::newRow("later version: a table and a last column more")
        << "CREATE TABLE TLater (PIndex INTEGER); ALTER TABLE TPositionCH ADD COLUMN PLater INTEGER" << int(Whole) << QStringList();
    QTest::newRow("column removed") << "ALTER TABLE TPositionCH DROP COLUMN PTotal" << int(Whole)
                                    << QStringList{"В таблице TPositionCH нет столбца PTotal"};
    QTest::newRow("table missing") << "DROP TABLE TTip" << int(Whole) << QStringList{"В базе данных нет таблицы TTip"};
    // Three renames through the temporary name PSwap swap the names of PTip and PMaker; the check
    // reports the first position that differs.
    QTest::newRow("columns swapped")
        << "ALTER TABLE TTip RENAME COLUMN PMaker TO PSwap; ALTER TABLE TTip RENAME COLUMN PTip TO PMaker; "
           "ALTER TABLE TTip RENAME COLUMN PSwap TO PTip"
        << int(Whole) << QStringList{"Столбцы таблицы TTip не в том порядке: на месте столбца PTip стоит PMaker"};
    QTest::newRow("a column moved to the end, another in its place")
        << "ALTER TABLE TTip RENAME COLUMN PMaker TO PNotes; ALTER TABLE TTip ADD COLUMN PMaker VARCHAR(50); DROP TABLE THand"
        << int(Whole)
        << QStringList{"Столбцы таблицы TTip не в том порядке: на месте столбца PMaker стоит PClassT",
                       "В таблице TTip посторонний столбец PNotes стоит среди столбцов программы",
                       "В базе данных нет таблицы THand"};
    // "Database file damaged: database disk image is malformed" is expected at open.
    QTest::newRow("cut in half") << runs << int(Half) << QStringList{"Файл базы данных поврежден: database disk image is malformed"};
    // The engine then takes the file's length for the truth: the first tables read well, the
    // runs only at the first save.
    QTest::newRow("cut in half, length not in the header")
        << runs << int(HalfNoLength) << QStringList{"Файл базы данных поврежден: On tree page"};
}

// A file of another make or a damaged one is refused when a program opens it, with what is
// wrong, never at the first save after a run; the check command names every mismatch.
void TstDatabase::fileNotAsExpectedIsRefusedAtOpen()
{
    QFETCH(QString, sql);
    QFETCH(int, cut);
    QFETCH(QStringList, problems);
    fixtures::WorkDir dir(true, true);
    const QString file = dir.databasePath();
    // The file is changed with a plain connection before Database::open ever sees it.
    alter(file, sql);
    if (cut != Whole) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The file must be larger than 16 * 4096 = 65536 bytes so that halving it cuts into the
        // written runs.
        QVERIFY(f.size() > 16 * 4096);
        QVERIFY(f.resize(f.size() / 2));
        if (cut == HalfNoLength) {
            // The header's page count is valid only while its two change counters agree
            // (earlier engines left them apart).
            QVERIFY(f.seek(92));
            QVERIFY(f.putChar(char(0x7f)));
        }
    }
    // A snapshot of the bytes and of the folder listing is taken before open, to show that a
    // refused open changes neither, with no log or other file appearing.
    const QByteArray bytes = fixtures::fileBytes(file);
    const QStringList listing = fixtures::folderListing(dir.path());

    const std::optional<QString> failure = Database::open(file, "checked");
    if (problems.isEmpty()) {
        QVERIFY2(!failure, qPrintable(failure.value_or("")));
        // A sound file must also take a write at once; this is the kind of save that must not be
        // the first place an error shows up.
        QVERIFY(QSqlQuery(QSqlDatabase::database("checked")).exec("INSERT INTO TPositionCH (PTotal) VALUES (1)"));
        Database::close("checked");
    } else {
        QVERIFY(failure);
        // A refused open leaves no connection registered under the name.
        QVERIFY(!QSqlDatabase::contains("checked"));
        // The message is "Database <native path> not opened. " followed by the first problem.
        QVERIFY2(failure->startsWith("База данных " + QDir::toNativeSeparators(file) + " не открыта. " + problems.first()),
                 qPrintable(*failure));
        if (problems.size() > 1)
            QVERIFY2(failure->contains(QString("всего несоответствий: %1").arg(problems.size())), qPrintable(*failure));
        QCOMPARE(fixtures::fileBytes(file), bytes); // nothing written to a refused file
        QCOMPARE(fixtures::folderListing(dir.path()), listing);
    }

    QStringList found;
    const bool read = DatabaseBackup::check(file, &found);
    if (cut != Whole) { // the full check words the damage its own way
        QVERIFY(!found.isEmpty());
    } else {
        QVERIFY(read);
        // For an uncut file, check reads it and lists exactly the expected problems, in the same
        // order as the row.
        QCOMPARE(found, problems);
    }
}

void TstDatabase::engineWordsInRussian_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("told");
    QTest::newRow("busy") << 5 << "database is locked" << "База данных занята другой программой (database is locked)";
    // 8 | 256 = 264 is an extended code whose low byte is 8; it is expected to give the same text
    // as code 8.
    QTest::newRow("read-only, extended code") << (8 | (1 << 8)) << "attempt to write a readonly database"
                                              << "База данных открыта только для чтения (attempt to write a readonly database)";
    QTest::newRow("full") << 13 << "database or disk is full" << "Недостаточно места на диске (database or disk is full)";
    QTest::newRow("damaged") << 11 << "database disk image is malformed"
                             << "Файл базы данных поврежден (database disk image is malformed)";
    QTest::newRow("a table taken") << 1 << "table \"Поверка_1\" already exists"
                                   << "Таблица с таким именем уже есть (table \"Поверка_1\" already exists)";
    // A text that is already in Russian is returned as it is, not wrapped a second time.
    QTest::newRow("said in Russian already") << 11 << "Файл базы данных поврежден: database disk image is malformed"
                                             << "Файл базы данных поврежден: database disk image is malformed";
    // A code without its own wording returns the engine's text unchanged.
    QTest::newRow("other words as they are") << 19 << "NOT NULL constraint failed: TTip.PTip"
                                             << "NOT NULL constraint failed: TTip.PTip";
}

void TstDatabase::engineWordsInRussian()
{
    QFETCH(int, code);
    QFETCH(QString, words);
    QFETCH(QString, told);
    QCOMPARE(Database::inRussian(code, words), told);
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
