// Tests of `tk710-db setup-bench`: a new bench's working folder made whole (database, registry,
// templates, help, start scripts that start the programs there), and refusals that leave
// everything as it was.
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestBenchFolder : public QObject
{
    Q_OBJECT
private slots:
    void newFolder_data();
    void newFolder();
    void startScripts();
    void refused_data();
    void refused();
};

namespace {

using ToolRun = fixtures::ProgramOutput;

ToolRun run(const QString &program, const QStringList &args, const QString &workingFolder)
{
    return fixtures::runProgram(program, args, workingFolder);
}

/// The build's programs folder holds the templates and the help, as a bench folder does.
ToolRun setupBench(const QStringList &args, const QString &tool = fixtures::programPath("tk710-db"))
{
    return run(tool, QStringList{"setup-bench"} + args, fixtures::programPath(""));
}

} // namespace

void TestBenchFolder::newFolder_data()
{
    QTest::addColumn<bool>("demo");
    QTest::newRow("demo") << true;
    QTest::newRow("empty") << false;
}

void TestBenchFolder::newFolder()
{
    QFETCH(bool, demo);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath("lab/bench 1"); // made with its parent, a space in the name
    const ToolRun made = setupBench(demo ? QStringList{folder, "--demo"} : QStringList{folder});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    const QDir dir(folder);

    const ToolRun check = run(fixtures::programPath("tk710-db"), {"check", dir.filePath("TK710DB.db")}, root.path());
    QVERIFY2(check.exitCode == 0, qPrintable(check.err));
    for (const char *name : {"GReport.xlsx", "Report.xlsx", "help/index.html", "help/style.css"})
        QCOMPARE(fixtures::fileBytes(dir.filePath(name)), fixtures::fileBytes(fixtures::programPath(name)));
    for (const char *script : {"start-tk710.sh", "start-base.sh"})
        QVERIFY(QFileInfo(dir.filePath(script)).isExecutable());
    // The controller starts the database program from its working folder.
    QCOMPARE(QFileInfo(dir.filePath("BaseTK710")).canonicalFilePath(),
             QFileInfo(fixtures::programPath("BaseTK710")).canonicalFilePath());

    // The demo bench starts on the built-in simulator; an empty one has no port chosen yet.
    const QByteArray registry = fixtures::fileBytes(dir.filePath("registry.ini"));
    QCOMPARE(registry.contains(QStringLiteral("ComPort=Имитатор установки").toUtf8()), demo);
}

void TestBenchFolder::startScripts()
{
    // A tool installed beside stand-ins of the programs that report where they were started.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    QVERIFY(dir.mkpath("bin"));
    const QString tool = dir.filePath("bin/tk710-db");
    QVERIFY(QFile::copy(fixtures::programPath("tk710-db"), tool));
    for (const char *program : {"TK710", "BaseTK710"}) {
        QFile standIn(dir.filePath(QStringLiteral("bin/") + program));
        QVERIFY(standIn.open(QIODevice::WriteOnly));
        standIn.write(QByteArray("#!/bin/sh\necho \"") + program + " $PWD $TK710_REGISTRY_FILE $*\"\n");
        standIn.close();
        QVERIFY(standIn.setPermissions(standIn.permissions() | QFile::ExeOwner));
    }
    const QString folder = dir.filePath("bench");
    const ToolRun made = setupBench({folder, "--demo"}, tool);
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));

    // Started from elsewhere, as from a desktop entry: each script runs its program in the
    // bench folder with the bench's registry file.
    const QString bench = QFileInfo(folder).canonicalFilePath();
    const ToolRun controller = run(dir.filePath("bench/start-tk710.sh"), {"-x"}, QDir::rootPath());
    QCOMPARE(controller.out.trimmed(), QString("TK710 %1 %1/registry.ini -x").arg(bench));
    const ToolRun base = run(dir.filePath("bench/start-base.sh"), {}, QDir::rootPath());
    QCOMPARE(base.out.trimmed(), QString("BaseTK710 %1 %1/registry.ini").arg(bench));
    QVERIFY(fixtures::fileBytes(dir.filePath("bench/TK710.desktop")).contains("Exec=\"" + QFile::encodeName(folder) + "/start-tk710.sh\""));
}

void TestBenchFolder::refused_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::newRow("database there") << "database" << "уже есть база данных";
    QTest::newRow("no templates anywhere") << "no templates" << "Не найден GReport.xlsx";
}

void TestBenchFolder::refused()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    const QString folder = dir.filePath("bench");
    QVERIFY(dir.mkpath("bench"));
    QString tool = fixtures::programPath("tk710-db");
    if (situation == "database") {
        QFile database(dir.filePath("bench/TK710DB.db"));
        QVERIFY(database.open(QIODevice::WriteOnly));
        database.write("the lab's archive");
    } else {
        // A tool with no data folder beside it, started where there are no templates.
        QVERIFY(dir.mkpath("bin"));
        tool = dir.filePath("bin/tk710-db");
        QVERIFY(QFile::copy(fixtures::programPath("tk710-db"), tool));
    }
    const QStringList before = fixtures::folderListing(folder);
    const ToolRun refused = situation == "database" ? setupBench({folder, "--demo"}, tool)
                                                     : run(tool, {"setup-bench", folder, "--demo"}, root.path());
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(message), qPrintable(refused.err));
    QCOMPARE(fixtures::folderListing(folder), before);
    if (situation == "database")
        QCOMPARE(fixtures::fileBytes(dir.filePath("bench/TK710DB.db")), QByteArray("the lab's archive"));
}

QTEST_MAIN(TestBenchFolder)
#include "tst_benchfolder.moc"
