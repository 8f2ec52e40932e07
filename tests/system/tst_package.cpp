// Tests of the Debian package the build made (./setup.sh test makes it before the suite):
// its files, that what it depends on are packages of this system, and that the programs
// unpacked from it work from the installed layout on a bench folder made by the packaged tool.
#include "base/data/Caption.h"
#include "bench/shell/ControllerStart.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/ProgramRun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestPackage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void files();
    void dependencies();
    void installedPrograms();

private:
    QString m_package;
    QTemporaryDir m_root; ///< the package unpacked into root/, and a home for the benches
};

namespace {

using Run = fixtures::ProgramOutput;

Run run(const QString &program, const QStringList &args, const QString &workingFolder = QDir::tempPath())
{
    return fixtures::runProgram(program, args, workingFolder);
}

} // namespace

void TestPackage::initTestCase()
{
    if (QStandardPaths::findExecutable("dpkg-deb").isEmpty())
        QSKIP("dpkg-deb is not on this system: the Debian package cannot be checked");
    const QDir build(fixtures::programPath(".."));
    const QStringList packages = build.entryList({"tk710_*.deb"}, QDir::Files, QDir::Time);
    if (packages.isEmpty())
        QSKIP(qPrintable("no package in " + build.absolutePath() + ": ./setup.sh package (or cpack -G DEB in the build folder) makes it"));
    m_package = build.filePath(packages.first()); // the newest
    QVERIFY(m_root.isValid());
    const Run unpacked = run("dpkg-deb", {"-x", m_package, m_root.filePath("root")});
    QVERIFY2(unpacked.exitCode == 0, qPrintable(unpacked.err));
}

void TestPackage::files()
{
    const Run listing = run("dpkg-deb", {"-c", m_package});
    QCOMPARE(listing.exitCode, 0);
    for (const char *file : {"usr/bin/TK710", "usr/bin/BaseTK710", "usr/bin/tk710-db", "usr/bin/tk710-bench-sim",
                             "usr/share/tk710/GReport.xlsx", "usr/share/tk710/Report.xlsx",
                             "usr/share/tk710/help/index.html", "usr/share/applications/tk710.desktop",
                             "usr/share/applications/tk710-base.desktop",
                             "usr/share/icons/hicolor/scalable/apps/tk710.svg",
                             "usr/share/icons/hicolor/scalable/apps/tk710-base.svg"})
        QVERIFY2(listing.out.contains(QStringLiteral(" ./") + file + '\n'), file);
    // Every help page of the build is in the package.
    for (const QString &page : QDir(fixtures::programPath("help")).entryList(QDir::Files))
        QVERIFY2(QFileInfo::exists(m_root.filePath("root/usr/share/tk710/help/" + page)), qPrintable(page));

    const QString entry = QString::fromUtf8(fixtures::fileBytes(m_root.filePath("root/usr/share/applications/tk710-base.desktop")));
    for (const char *line : {"Name[ru]=База данных TK710", "Exec=BaseTK710", "Icon=tk710-base", "Categories="})
        QVERIFY2(entry.contains(QString::fromUtf8(line)), line);
}

void TestPackage::dependencies()
{
    const Run field = run("dpkg-deb", {"-f", m_package, "Depends"});
    QCOMPARE(field.exitCode, 0);
    QStringList names;
    for (const QString &alternatives : field.out.split(',', Qt::SkipEmptyParts))
        for (const QString &dependency : alternatives.split('|'))
            names << dependency.trimmed().section(QRegularExpression("[ (:]"), 0, 0);
    for (const char *needed : {"libqt6core6", "libqt6widgets6", "libqt6serialport6", "libqt6sql6-sqlite",
                               "libqt6sql6-psql", "qt6-translations-l10n"})
        QVERIFY2(names.contains(needed), qPrintable(field.out));
    // Each is a package this system knows: installed, or offered by its package sources.
    const bool apt = !QStandardPaths::findExecutable("apt-cache").isEmpty();
    for (const QString &name : std::as_const(names)) {
        const bool known = run("dpkg-query", {"-W", name}).exitCode == 0
                           || (apt && run("apt-cache", {"show", name}).exitCode == 0);
        QVERIFY2(known, qPrintable(name + " is no package of this system"));
    }
}

void TestPackage::installedPrograms()
{
    const QString bin = m_root.filePath("root/usr/bin/");
    for (const char *tool : {"tk710-db", "tk710-bench-sim"}) {
        const Run help = run(bin + tool, {"--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("tk710") || help.out.contains("Usage"));
    }

    // The packaged tool lays out a bench from its own data folder (none in its working folder).
    const QString home = m_root.filePath("home");
    QVERIFY(QDir().mkpath(home));
    const Run setup = run(bin + "tk710-db", {"setup-bench", "bench1", "--demo"}, home);
    QVERIFY2(setup.exitCode == 0, qPrintable(setup.err));
    const QDir bench(home + "/bench1");
    QCOMPARE(fixtures::fileBytes(bench.filePath("GReport.xlsx")),
             fixtures::fileBytes(m_root.filePath("root/usr/share/tk710/GReport.xlsx")));
    const Run check = run(bin + "tk710-db", {"check", "TK710DB.db"}, bench.path());
    QVERIFY2(check.exitCode == 0, qPrintable(check.err));

    // Both programs start there and hold their single-instance lock (their windows are up).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString temp = bench.filePath("tmp");
    QVERIFY(QDir().mkpath(temp));
    QVERIFY(QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)); // a runtime folder's
    env.insert("TMPDIR", temp);
    env.insert("XDG_RUNTIME_DIR", temp);
    env.insert("TK710_REGISTRY_FILE", bench.filePath("registry.ini"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const auto &[program, lock] : {std::pair{QString("TK710"), bench::ControllerGuardName},
                                        std::pair{QString("BaseTK710"), base::BaseTitle}}) {
        QProcess p;
        p.setWorkingDirectory(bench.path());
        p.setProcessEnvironment(env);
        p.start(bin + program, {});
        QVERIFY2(p.waitForStarted(10000), qPrintable(program));
        const QString lockFile = temp + '/' + lock + ".lock";
        QDeadlineTimer deadline(20000);
        while (!QFile::exists(lockFile) && p.state() == QProcess::Running && !deadline.hasExpired())
            p.waitForFinished(50); // lets the test breathe while the program starts
        const bool started = QFile::exists(lockFile) && p.state() == QProcess::Running;
        p.kill();
        p.waitForFinished(10000);
        QVERIFY2(started, qPrintable(program + ": " + QString::fromLocal8Bit(p.readAllStandardError())));
    }
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
