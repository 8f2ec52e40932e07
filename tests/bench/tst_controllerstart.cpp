// The controller's entry sequence: a second copy is refused with its message, a missing or
// broken database stops it with "You have lost data due to …" and nothing is created or
// changed on disk, a sound start shows the main window with its title.
#include "bench/shell/ControllerStart.h"
#include "bench/shell/TFMain.h"
#include "common/Database.h"
#include "common/ServerDatabase.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/ProgramRun.h"
#include "tests/fixtures/ScriptedPrompts.h"
#include "tests/fixtures/TestServer.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

class TstControllerStart : public QObject
{
    Q_OBJECT
private slots:
    void soundStartShowsTheMainWindow();
    void missingDatabaseStopsAndCreatesNothing();
    void brokenDatabaseStopsAndChangesNothing_data();
    void brokenDatabaseStopsAndChangesNothing();
    void secondCopyIsRefused();
    void lockOfACrashedCopyIsTakenOver();
};

void TstControllerStart::soundStartShowsTheMainWindow()
{
    fixtures::WorkDir dir;
    fixtures::UseWorkDir use(dir);
    ScriptedPrompts prompts;
    int exitCode = -1;
    auto session = bench::startController(prompts, &exitCode);
    QVERIFY(session);
    QCOMPARE(exitCode, 0);
    QVERIFY(prompts.shown().isEmpty());
    // An archive on a server is named in the title: which of the lab's archives the bench writes to.
    QCOMPARE(session->mainWindow()->windowTitle(),
             fixtures::archiveOnServer() ? dir.server().displayText() + " — Сталверт TK710 v2.51"
                                         : QString("Сталверт TK710 v2.51"));
    QCOMPARE(QLocale().decimalPoint(), QString("."));
    QVERIFY(QSqlQuery(QSqlDatabase::database(bench::ControllerConnection)).exec("SELECT * FROM TTip"));
    session.reset(); // closes cleanly: the connection is gone
    QVERIFY(!QSqlDatabase::contains(bench::ControllerConnection));
}

void TstControllerStart::missingDatabaseStopsAndCreatesNothing()
{
    fixtures::WorkDir dir(/*withDatabase=*/false);
    fixtures::UseWorkDir use(dir);
    ScriptedPrompts prompts;
    int exitCode = 0;
    QVERIFY(!bench::startController(prompts, &exitCode));
    QCOMPARE(exitCode, 1);
    QCOMPARE(prompts.shown().size(), 1);
    QCOMPARE(prompts.shown().first().icon, Prompts::Icon::Error);
    QVERIFY2(prompts.lastText().startsWith("You have lost data due to "), qPrintable(prompts.lastText()));
    QVERIFY(prompts.lastText().contains("Файл базы данных не найден: " + dir.databasePath()));
    // Started from a menu in some other folder: the operator reads how a working folder is made.
    QVERIFY2(prompts.lastText().contains("«tk710-db setup-bench ПАПКА»"), qPrintable(prompts.lastText()));
    // No database made; only the service log saying why.
    QCOMPARE(fixtures::folderListing(dir.path()), QStringList{"TK710.log"});
}

void TstControllerStart::brokenDatabaseStopsAndChangesNothing_data()
{
    QTest::addColumn<QByteArray>("sql");      // run on a fresh archive (the file, or the server's); empty: not SQLite
    QTest::addColumn<QByteArray>("content");  // the file's content when not SQLite
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a database") << QByteArray() << QByteArray("not a database file, just text") << "База данных %1 не открыта. Файл не является базой данных (file is not a database)";
    QTest::newRow("table missing") << QByteArray("DROP TABLE THand") << QByteArray() << "База данных %1 не открыта. В базе данных нет таблицы THand";
    QTest::newRow("empty file") << QByteArray() << QByteArray() << "База данных %1 не открыта. В базе данных нет таблицы TTip";
}

void TstControllerStart::brokenDatabaseStopsAndChangesNothing()
{
    QFETCH(QByteArray, sql);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    fixtures::WorkDir dir(/*withDatabase=*/!sql.isEmpty());
    if (sql.isEmpty()) {
        QFile f(dir.databasePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    } else {
        // Not prepared: the server prepares no statement that drops things; there the links
        // to the table go with it.
        QVERIFY(!fixtures::openArchive(dir, "prepare"));
        QVERIFY(QSqlQuery(QSqlDatabase::database("prepare"))
                    .exec(QString::fromLatin1(sql) + (fixtures::archiveOnServer() ? " CASCADE" : "")));
        Database::close("prepare");
    }
    const QStringList before = fixtures::folderListing(dir.path());
    const QByteArray bytes = fixtures::fileBytes(dir.databasePath());

    fixtures::UseWorkDir use(dir);
    ScriptedPrompts prompts;
    int exitCode = 0;
    QVERIFY(!bench::startController(prompts, &exitCode));
    QCOMPARE(exitCode, 1);
    if (reason.contains("%1")) // the archive is named where the reason is this program's own
        reason = reason.arg(dir.server().isSet() ? dir.server().displayText() : QDir::toNativeSeparators(dir.databasePath()));
    QVERIFY2(prompts.lastText().startsWith("You have lost data due to " + reason), qPrintable(prompts.lastText()));
    QCOMPARE(fixtures::fileBytes(dir.databasePath()), bytes);
    QStringList withLog = before; // nothing new in the folder but the service log saying why
    withLog << QStringLiteral("TK710.log");
    withLog.sort();
    QCOMPARE(fixtures::folderListing(dir.path()), withLog);
    if (dir.server().isSet()) { // nor is the table made again on the server
        QVERIFY(!::ServerDatabase::connect(dir.server(), "after"));
        QVERIFY(!QSqlQuery(QSqlDatabase::database("after")).exec("SELECT * FROM THand"));
        Database::close("after");
    }
}

void TstControllerStart::secondCopyIsRefused()
{
    fixtures::WorkDir dir;
    const auto first = fixtures::startHoldingLock(dir, "TK710", bench::ControllerGuardName);
    QVERIFY(first);

    {
        fixtures::UseWorkDir use(dir);
        ScriptedPrompts prompts;
        int exitCode = 0;
        QVERIFY(!bench::startController(prompts, &exitCode));
        QCOMPARE(exitCode, 1);
        QCOMPARE(prompts.shown().size(), 1);
        const auto &box = prompts.shown().first();
        QCOMPARE(box.icon, Prompts::Icon::Error);
        QCOMPARE(box.caption, QString("Программа управления установкой TK710"));
        QCOMPARE(box.text, QString("Запуск второй копии программы недопустим."));
        QVERIFY(box.topMost);
    }

    // A second real copy says the same before its box comes up, even when its environment
    // names another temporary folder.
    QProcess second;
    second.setWorkingDirectory(dir.path());
    QProcessEnvironment env = dir.environment();
    env.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("elsewhere")));
    QDir(dir.path()).mkpath(QStringLiteral("elsewhere"));
    second.setProcessEnvironment(env);
    second.start(fixtures::programPath("TK710"), {});
    QVERIFY(second.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT(QString::fromLocal8Bit(said += second.readAllStandardError()).contains("Запуск второй копии программы недопустим."), 20000);
    second.kill();
    second.waitForFinished();

    QCOMPARE(first->state(), QProcess::Running); // the first copy is untouched
    first->kill();
    first->waitForFinished();
}

void TstControllerStart::lockOfACrashedCopyIsTakenOver()
{
    fixtures::WorkDir dir;
    const auto crashed = fixtures::startHoldingLock(dir, "TK710", bench::ControllerGuardName);
    QVERIFY(crashed);
    crashed->kill();
    crashed->waitForFinished();

    fixtures::UseWorkDir use(dir);
    ScriptedPrompts prompts;
    int exitCode = -1;
    QVERIFY(bench::startController(prompts, &exitCode));
    QCOMPARE(exitCode, 0);
}

QTEST_MAIN(TstControllerStart)
#include "tst_controllerstart.moc"
