// The archive on a PostgreSQL server (the test server of ./setup.sh test): the init command
// and its refusals, the check, a server that cannot be reached, a bench's file moved to the
// server (everything, once), and several benches saving at once while the database program
// browses and deletes. Skipped, saying why, where the run has no server.
#include "base/data/ReadDataSet.h"
#include "base/data/TDM.h"
#include "bench/data/ArchiveWriter.h"
#include "bench/data/TDM.h"
#include "common/ArchiveMigration.h"
#include "common/Database.h"
#include "common/ServerDatabase.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/MadeUpRun.h"
#include "tests/fixtures/ProgramRun.h"
#include "tests/fixtures/ScriptedPrompts.h"
#include "tests/fixtures/TestServer.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

using ToolRun = fixtures::ProgramOutput;

ToolRun tool(const QStringList &args)
{
    return fixtures::runProgram(fixtures::programPath(QStringLiteral("tk710-db")), args);
}

/// The whole archive of a connection as text, keys left out: runs with their type and test
/// by name, meters with their codes, results with their values, in a fixed order.
QStringList archiveText(const QSqlDatabase &db)
{
    QStringList lines;
    QSqlQuery q(db);
    const bool read = q.exec(QStringLiteral(
        "SELECT m.PDate, t.PTip, t.PIdentificator, s.PNameTable, p.PPositionStend, p.PPositionCh, p.PNumber, "
        "p.PSamochod, p.PTotal, r.PPointNumber, r.PMeasure, r.PMeasureMin, r.PMeasureMax, r.PKM "
        "FROM TMeasure m LEFT JOIN TTip t ON t.PIndex = m.PPointerTip LEFT JOIN TTest s ON s.PIndex = m.PPointerTest "
        "JOIN TPositionCH p ON p.PSecIndex = m.PIndex LEFT JOIN TResult r ON r.PSecIndex = p.PIndex"));
    while (read && q.next()) {
        QStringList cells;
        for (int i = 0; i < 14; ++i)
            cells << (q.isNull(i) ? QString() : q.value(i).toString());
        lines << cells.join(QLatin1Char('|'));
    }
    lines.sort();
    return lines;
}

QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

void fillFileArchive(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    const QStringList statements{
        "INSERT INTO TTip (PTip, PIdentificator, PClassT, PUnom, PInom) VALUES ('НОВЫЙ-1', '07', 1, 230, 5)",
        "INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES ('2026-12-01T10:00:00.000', 1, 1)",
        "INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES ('2026-12-02T11:00:00.000', 4, 2)",
        "INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber, PSamochod, PTotal) VALUES (1, 1, 1, 'A1', 2, 1)",
        "INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber, PSamochod, PTotal) VALUES (1, 1, 2, 'A2', 1, 2)",
        "INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber, PTotal) VALUES (2, 3, 7, 'B7', 1)",
        "INSERT INTO TResult (PSecIndex, PPointNumber, PMeasure, PMeasureMin, PMeasureMax, PKM) VALUES (1, 1, 0.125, -1, 1, '1')",
        "INSERT INTO TResult (PSecIndex, PPointNumber, PMeasure, PMeasureMin, PMeasureMax, PKM) VALUES (2, 1, 1.5, -1, 1, '0.5 L')",
        "INSERT INTO TResult (PSecIndex, PPointNumber, PMeasure, PMeasureMin, PMeasureMax, PKM) VALUES (2, 2, NULL, -1, 1, '1')",
        "INSERT INTO TResult (PSecIndex, PPointNumber, PMeasure, PMeasureMin, PMeasureMax, PKM) VALUES (3, 1, -0.25, -2, 2, '0.8 C')",
        "INSERT INTO TTipArshin (PPointerTip, PRegNumber, PInterval) VALUES (4, '99999-26', 8)",
        "INSERT INTO TArshinExport (PPositionCH, PFile, PDate) VALUES (3, 'arshin_x.xml', '2026-12-03T09:00:00.000')"};
    for (const QString &s : statements)
        if (!q.exec(s))
            qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
}

void readListsInBatches(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    const QString addRuns = "INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) "
                            "SELECT '2026-11-30T08:00:00.000', (SELECT MIN(PIndex) FROM TTip), "
                            "(SELECT MIN(PIndex) FROM TTest) FROM generate_series(1, %1)";
    QVERIFY2(q.exec(addRuns.arg(1000)), qPrintable(q.lastError().text()));
    QVERIFY(q.exec("INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber) "
                   "VALUES ((SELECT MIN(PIndex) FROM TMeasure), 1, 1, 'O''Brien ?')"));
    const int runs = scalar(db, "SELECT COUNT(*) FROM TMeasure").toInt();
    ScriptedPrompts prompts;
    {
        base::TDM dm("browser", prompts);
        QCOMPARE(dm.DataModuleCreate(), QString());
        base::ReadDataSet &list = *dm.ADOMeasure;
        // A screenful is read, not the archive.
        QVERIFY(list.rowCount() < runs && list.canFetchMore());
        // The program writes while the list's rows are still coming; the list reads the
        // archive as it was and sees the new run once read again.
        QVERIFY(q.exec(addRuns.arg(1)));
        QVERIFY(list.last());
        QCOMPARE(list.rowCount(), runs);
        QVERIFY(list.refresh() && list.last());
        QCOMPARE(list.rowCount(), runs + 1);

        // The query builder's text keeps its own literals; the values go in quoted.
        base::ReadDataSet &query = *dm.ADOSQL;
        query.setQuery("SELECT PNumber, 'a ''?'' b' AS PMark FROM TPositionCH", "PNumber = ? OR PNumber = ?",
                       {"O'Brien ?", QVariant()});
        QCOMPARE(query.open(), QString());
        QCOMPARE(query.rowCount(), 1);
        QCOMPARE(query.value(0, "PNumber").toString(), "O'Brien ?");
        QCOMPARE(query.value(0, "PMark").toString(), "a '?' b");
        query.setQuery("SELECT PNumber FROM TNoSuchTable");
        QVERIFY(!query.open().isEmpty());
        QVERIFY(!query.isOpen());

        QVERIFY2(list.deleteAll(), qPrintable(list.errorText()));
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM TMeasure").toInt(), 0);
        dm.DataModuleDestroy();
    }
    QVERIFY(prompts.texts().isEmpty());
}

} // namespace

class TestServer : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!fixtures::testServer())
            QSKIP(qPrintable(fixtures::noTestServerReason()));
    }

    void initCheckAndRefusals()
    {
        fixtures::ScratchDatabase db;
        QCOMPARE(tool({"check", db.url()}).exitCode, 1); // no tables yet
        const ToolRun made = tool({"init", "--server", db.url(), "--demo"});
        QCOMPARE(made.exitCode, 0);
        const ToolRun check = tool({"check", db.url()});
        QCOMPARE(check.exitCode, 0);
        QVERIFY(check.out.contains("TableStend: 10"));
        QVERIFY(check.out.contains("Ошибок не найдено."));
        const ToolRun again = tool({"init", "--server", db.url()});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(again.err.contains("already has the archive's tables"));
        QCOMPARE(tool({"init", "--server", "postgresql://x:y@host/db"}).exitCode, 2); // a password in the address
        const ToolRun backup = tool({"backup", db.url(), "copy.db"});
        QCOMPARE(backup.exitCode, 1);
        QVERIFY(backup.err.contains("pg_dump"));

        // Both programs' opening: checked like a file, flags and keys as the programs use them.
        QVERIFY(!ServerDatabase::open(db.address(), "opened"));
        {
            QSqlDatabase c = QSqlDatabase::database("opened");
            QCOMPARE(scalar(c, "SELECT COUNT(*) FROM TableStend WHERE PChecked = 0").toInt(), 10);
            QSqlQuery drop(c);
            QVERIFY(drop.exec("ALTER TABLE TPositionCH DROP COLUMN PTotal"));
        }
        Database::close("opened");
        const std::optional<QString> refused = ServerDatabase::open(db.address(), "refused");
        QVERIFY(refused);
        QVERIFY2(refused->contains("В таблице TPositionCH нет столбца PTotal"), qPrintable(*refused));
    }

    // Benches sharing a server: each its own stands, manual mode and run steps, one archive.
    void benchesKeepTheirOwnWorkingTables()
    {
        fixtures::ScratchDatabase db;
        ServerAddress first = db.address(), second = db.address();
        first.bench = "B1";
        second.bench = "B2";
        QCOMPARE(tool({"init", "--server", first.url(), "--demo"}).exitCode, 0); // the archive and bench B1
        QCOMPARE(tool({"init", "--server", second.url()}).exitCode, 0);          // bench B2 only
        QVERIFY(tool({"init", "--server", second.url()}).err.contains("working tables of bench B2"));
        ServerAddress unknown = db.address();
        unknown.bench = "B3";
        const std::optional<QString> refused = ServerDatabase::open(unknown, "unknown");
        QVERIFY(refused && refused->contains("Установка B3"));
        QCOMPARE(ServerAddress::parse(db.url() + "&bench=B-1", nullptr), std::nullopt);
        unknown.bench = "B-1"; // as a registry might hold it
        QVERIFY(ServerDatabase::open(unknown, "unknown").value_or(QString()).contains("«B-1»"));

        QVERIFY(!ServerDatabase::open(first, "first"));
        QVERIFY(!ServerDatabase::open(second, "second"));
        {
            const QSqlDatabase a = QSqlDatabase::database("first"), b = QSqlDatabase::database("second");
            QSqlQuery q(a);
            QVERIFY(q.exec("UPDATE TableStend SET PChecked = 1 WHERE PNumStend = 3"));
            QVERIFY(q.exec("INSERT INTO TTip (PTip, PIdentificator) VALUES ('ОБЩИЙ', '01')"));
            QCOMPARE(scalar(a, "SELECT COUNT(*) FROM TableStend WHERE PChecked = 1").toInt(), 1);
            QCOMPARE(scalar(b, "SELECT COUNT(*) FROM TableStend WHERE PChecked = 1").toInt(), 0);
            QCOMPARE(scalar(b, "SELECT COUNT(*) FROM TableStend").toInt(), 10);
            QCOMPARE(scalar(b, "SELECT COUNT(*) FROM TTip WHERE PTip = 'ОБЩИЙ'").toInt(), 1);
            QCOMPARE(scalar(b, "SELECT PPointTip FROM TableStend WHERE PNumStend = 1").toInt(), 0);
            QVERIFY(scalar(a, "SELECT PPointTip FROM TableStend WHERE PNumStend = 1").toInt() > 0);
        }
        // The controller's data module finds its own bench's stands.
        for (const auto &[connection, checked] : {std::pair{"first", 1}, std::pair{"second", 0}}) {
            bench::TDM dm(connection);
            QCOMPARE(dm.DataModuleCreate(), QString());
            QCOMPARE(dm.ADOTableStend->rowCount(), checked);
            dm.DataModuleDestroy();
        }
        Database::close("first");
        Database::close("second");
    }

    // A save refused half-way through (a result row the server will not take) leaves nothing
    // of the run, though its rows go in statements of many; the same run then saves whole.
    void aFailedSaveLeavesNothing()
    {
        fixtures::ScratchDatabase db;
        QCOMPARE(tool({"init", "--server", db.url(), "--demo"}).exitCode, 0);
        QVERIFY(!ServerDatabase::open(db.address(), "save"));
        {
            QSqlDatabase c = QSqlDatabase::database("save");
            QSqlQuery q(c);
            QVERIFY(q.exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                           "IF NEW.PPointNumber = 2 AND NEW.PMeasure > 0.05 THEN RAISE EXCEPTION 'disk full'; END IF; "
                           "RETURN NEW; END $$"));
            QVERIFY(q.exec("CREATE TRIGGER refuse BEFORE INSERT ON TResult FOR EACH ROW EXECUTE FUNCTION refuse()"));
            constexpr int Points = 3, Meters = 100;
            fixtures::MadeUpRun made(1, Meters, Points, [](int, int, int m) { return 0.001 * m; });
            const bench::ArchiveRun &run = made.run;

            const QString failure = bench::archive::write(c, run);
            QVERIFY2(failure.contains("disk full"), qPrintable(failure));
            for (const char *table : {"TMeasure", "TPositionCH", "TResult"})
                QCOMPARE(scalar(c, QString("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0);
            QVERIFY(q.exec("DROP TRIGGER refuse ON TResult"));
            // The values go into the statements as text: a number with quotes, a backslash and
            // a question mark comes back as it was.
            const QString odd = "O'Brien \\ ? №1";
            made.run.stands[0].meters[0].serial = odd;
            QCOMPARE(bench::archive::write(c, run), QString());
            QCOMPARE(scalar(c, "SELECT COUNT(*) FROM TResult").toInt(), Points * Meters);
            QCOMPARE(scalar(c, "SELECT COUNT(*) FROM TPositionCH").toInt(), Meters);
            QCOMPARE(scalar(c, "SELECT PNumber FROM TPositionCH WHERE PPositionCh = 1").toString(), odd);
        }
        Database::close("save");
    }

    void unreachableServerIsNamed()
    {
        ServerAddress nowhere = *fixtures::testServer();
        nowhere.port = 1; // nobody listens there
        const std::optional<QString> failure = ServerDatabase::open(nowhere, "nowhere");
        QVERIFY(failure);
        QVERIFY2(failure->startsWith("Сервер базы данных " + nowhere.displayText() + " недоступен"), qPrintable(*failure));
        QVERIFY(!QSqlDatabase::contains("nowhere"));
    }

    // A bench's file on the server: everything, under new keys, the server's types and tests
    // used where they are the same; the same file a second time adds nothing.
    void migrateMovesEverythingOnce()
    {
        fixtures::WorkDir bench(true, true);
        const QString file = bench.databasePath();
        {
            QVERIFY(!Database::open(file, "file"));
            fillFileArchive(QSqlDatabase::database("file"));
        }
        fixtures::ScratchDatabase server;
        QCOMPARE(tool({"init", "--server", server.url(), "--demo"}).exitCode, 0);
        const ToolRun moved = tool({"migrate", file, server.url()});
        QCOMPARE(moved.exitCode, 0);
        QCOMPARE(moved.out.trimmed(), QString("Перенесено: прогонов 2, счетчиков 3, результатов 4; новых типов 1, тестов 0"));

        QVERIFY(!ServerDatabase::open(server.address(), "server"));
        {
            const QSqlDatabase s = QSqlDatabase::database("server");
            QCOMPARE(archiveText(s), archiveText(QSqlDatabase::database("file")));
            QCOMPARE(scalar(s, "SELECT r.PRegNumber FROM TTipArshin r JOIN TTip t ON t.PIndex = r.PPointerTip WHERE t.PTip = 'НОВЫЙ-1'").toString(),
                     QString("99999-26"));
            QCOMPARE(scalar(s, "SELECT p.PNumber FROM TArshinExport e JOIN TPositionCH p ON p.PIndex = e.PPositionCH").toString(),
                     QString("B7"));
            QCOMPARE(scalar(s, "SELECT COUNT(*) FROM TTip").toInt(), 4); // three demo types, one new

            const ToolRun again = tool({"migrate", file, server.url()});
            QCOMPARE(again.exitCode, 1);
            QVERIFY2(again.err.contains("уже перенесен"), qPrintable(again.err));
            QCOMPARE(scalar(s, "SELECT COUNT(*) FROM TMeasure").toInt(), 2);
        }
        Database::close("server");
        Database::close("file");
    }

    // A long list on the server reads a batch at a time through a cursor, while the program
    // writes; values bound to a query's text go in quoted.
    void longListsReadInBatches()
    {
        fixtures::ScratchDatabase server;
        QCOMPARE(tool({"init", "--server", server.url(), "--demo"}).exitCode, 0);
        QVERIFY(!ServerDatabase::open(server.address(), "browser"));
        readListsInBatches(QSqlDatabase::database("browser"));
        Database::close("browser");
    }

    // Four benches save 25 runs each at once while the database program reads the archive
    // list again and again and deletes runs: no run lost, doubled or half there, no failure.
    void benchesSaveWhileTheArchiveIsBrowsed()
    {
        fixtures::ScratchDatabase server;
        QCOMPARE(tool({"init", "--server", server.url(), "--demo"}).exitCode, 0);
        constexpr int Savers = 4, Runs = 25, Meters = 10, Points = 3;
        QList<QProcess *> savers;
        for (int i = 1; i <= Savers; ++i) {
            auto *p = new QProcess(this);
            p->start(fixtures::programPath("tk710-test-saver"), {server.url(), QString("S%1").arg(i), QString::number(Runs)});
            savers << p;
        }

        QVERIFY(!ServerDatabase::open(server.address(), "browser"));
        ScriptedPrompts prompts;
        int deleted = 0;
        {
            base::TDM dm("browser", prompts);
            QCOMPARE(dm.DataModuleCreate(), QString());
            bool running = true;
            while (running) {
                QVERIFY2(dm.Reconnect(), qPrintable(prompts.texts().join('|')));
                base::ReadDataSet *runs = dm.ADOMeasure;
                if (runs->rowCount() > 2 && deleted < 10) {
                    QVERIFY(runs->setCurrentRow(1));
                    QVERIFY2(runs->deleteCurrent(), qPrintable(runs->errorText()));
                    ++deleted;
                }
                running = false;
                for (QProcess *p : savers) {
                    p->waitForFinished(20);
                    running = running || p->state() != QProcess::NotRunning;
                }
            }
            dm.DataModuleDestroy();
        }
        for (QProcess *p : savers) {
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        QVERIFY(prompts.texts().isEmpty());

        {
            const QSqlDatabase db = QSqlDatabase::database("browser");
            QCOMPARE(scalar(db, "SELECT COUNT(*) FROM TMeasure").toInt() + deleted, Savers * Runs);
            // Every run that is there is whole: its ten meters, each with its three results.
            QCOMPARE(scalar(db, "SELECT COUNT(*) FROM TMeasure m WHERE (SELECT COUNT(*) FROM TPositionCH p "
                                "WHERE p.PSecIndex = m.PIndex) <> " + QString::number(Meters)).toInt(), 0);
            QCOMPARE(scalar(db, "SELECT COUNT(*) FROM TPositionCH p WHERE (SELECT COUNT(*) FROM TResult r "
                                "WHERE r.PSecIndex = p.PIndex) <> " + QString::number(Points)).toInt(), 0);
            // No meter twice, none of a deleted run left.
            QCOMPARE(scalar(db, "SELECT COUNT(*) - COUNT(DISTINCT PNumber) FROM TPositionCH").toInt(), 0);
            QCOMPARE(scalar(db, "SELECT COUNT(*) FROM TPositionCH p WHERE NOT EXISTS (SELECT 1 FROM TMeasure m "
                                "WHERE m.PIndex = p.PSecIndex)").toInt(), 0);
        }
        Database::close("browser");
    }
};

QTEST_MAIN(TestServer)
#include "tst_server.moc"
