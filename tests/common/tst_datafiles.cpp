// Tests of where the programs find their templates and help: the working folder first, then
// the installed data folders in order; nowhere means the working folder's path.
#include "common/DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDataFiles : public QObject
{
    Q_OBJECT
private slots:
    void lookup_data();
    void lookup();
    void installedFoldersBesideTheProgram();
};

namespace {

void makeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

void TestDataFiles::lookup_data()
{
    // The files each folder holds, as "work", "first", "second"; the folder expected.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");
    QTest::newRow("working folder has it") << QStringList{"work", "first", "second"} << "work";
    QTest::newRow("working folder without it") << QStringList{"first", "second"} << "first";
    QTest::newRow("only the last data folder") << QStringList{"second"} << "second";
    QTest::newRow("nowhere: the working folder's path") << QStringList{} << "work";
}

void TestDataFiles::lookup()
{
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    for (const char *folder : {"work", "first", "second"})
        QVERIFY(dir.mkpath(folder));
    for (const QString &folder : present) {
        makeFile(dir.filePath(folder + "/GReport.xlsx"));
        makeFile(dir.filePath(folder + "/help/index.html"));
    }
    const QStringList installed{dir.filePath("missing"), dir.filePath("first"), dir.filePath("second")};
    QCOMPARE(DataFiles::locate("GReport.xlsx", dir.filePath("work"), installed),
             dir.filePath(expected + "/GReport.xlsx"));
    // A folder is found as a file is.
    QCOMPARE(DataFiles::locate("help", dir.filePath("work"), installed), dir.filePath(expected + "/help"));
}

void TestDataFiles::installedFoldersBesideTheProgram()
{
    const QStringList folders = DataFiles::installedFolders();
    QVERIFY(folders.size() >= 1);
    QCOMPARE(folders.first(), QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/tk710"));

    // The working folder of the program comes before them.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    makeFile(work.filePath("Report.xlsx"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    const QString found = DataFiles::locate("Report.xlsx");
    QDir::setCurrent(before);
    QCOMPARE(found, QDir(work.path()).filePath("Report.xlsx"));
}

QTEST_GUILESS_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
