// The registry view over the shared INI file: defaults for missing or unreadable values,
// text forms of integers and Booleans, values that survive any text, and a store that
// cannot be written changing nothing, and a file that cannot be read never rewritten.
#include "common/RegistryIni.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
// Section path used by most tests. Its parts are separated by backslashes, and
// valuesRoundTripAnyText shows that lookups ignore letter case in it.
const QString Stend = QStringLiteral("SoftWare\\TK710 v2.0\\confStend");
} // namespace

// Most slots build their own fixtures::TempRegistry, so tests share no file. Each _data slot feeds
// rows to the slot of the same name without the suffix, as QTest does.
class TstRegistryIni : public QObject
{
    Q_OBJECT
private slots:
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void valuesRoundTripAnyText();
    void namesAndTextsSurviveRewrites_data();
    void namesAndTextsSurviveRewrites();
    void fileKeepsTheFormEarlierVersionsWrote();
    void keyWrittenTwiceReadsAsOne();
    void bothProgramsSeeEachOthersWrites();
    void missingFileReadsDefaultsAndIsMadeOnFirstWrite();
    void readOnlyFileIsNeitherChangedNorReplaced();
    void handEditedFileWithJunkLines();
    void environmentOverridesThePath();
    void unreadableOrForeignFileIsNeverRewritten_data();
    void unreadableOrForeignFileIsNeverRewritten();
    void onlyTheOwnerReadsTheFile();
    void fullDiskKeepsTheFileAsItWas();
};

// Every value that is not a plain whole decimal integer falls back to the default 6 rather than to
// a parsed prefix. For example, "5x" gives 6, not 5, and "1.5" gives 6, not 1. Leading blanks
// alone are accepted: "  5" gives 5. "99999999999" is outside the int range, so it also gives the
// default.
void TstRegistryIni::readInteger_data()
{
    QTest::addColumn<QString>("stored"); // "<missing>" for no value
    QTest::addColumn<int>("expected");
    QTest::newRow("missing") << "<missing>" << 6;
    QTest::newRow("number") << "12" << 12;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("letters") << "abc" << 6;
    QTest::newRow("empty") << "" << 6;
    QTest::newRow("trailing text") << "5x" << 6;
    QTest::newRow("leading blanks") << "  5" << 5;
    QTest::newRow("fraction") << "1.5" << 6;
    QTest::newRow("too large") << "99999999999" << 6;
}

// The value is stored as text through writeString, so readInteger sees exactly the characters of
// the row. The "<missing>" row writes nothing, leaving the name absent.
void TstRegistryIni::readInteger()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);
    fixtures::TempRegistry reg;
    if (stored != "<missing>")
        QVERIFY(reg.registry().writeString(Stend, "countCH", stored));
    QCOMPARE(reg.registry().readInteger(Stend, "countCH", 6), expected);
}

// Booleans are read as numbers: 0 is false and any other integer is true. The default is set
// opposite to the expected result wherever the stored text must decide. Text that is not a number
// keeps the default, which is why the "yes" row expects its default.
void TstRegistryIni::readBool_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");
    QTest::newRow("missing, default true") << "<missing>" << true << true;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("any non-zero number") << "5" << false << true;
    QTest::newRow("not a number keeps the default") << "yes" << true << true;
}

void TstRegistryIni::readBool()
{
    QFETCH(QString, stored);
    QFETCH(bool, def);
    QFETCH(bool, expected);
    fixtures::TempRegistry reg;
    if (stored != "<missing>")
        QVERIFY(reg.registry().writeString(Stend, "useST1", stored));
    QCOMPARE(reg.registry().readBool(Stend, "useST1", def), expected);
}

// Writes go through one object and reads through a second one opened with openFile on the same
// path. So the checks cover what another reader of the file sees, not only the writer's own state.
void TstRegistryIni::valuesRoundTripAnyText()
{
    fixtures::TempRegistry reg;
    RegistryIni &r = reg.registry();
    const QString security = "SoftWare\\TK710 v2.0\\Security";
    // writeBool and writeInteger store text: true becomes "1", false becomes "0" and 10 becomes
    // "10", as the readString checks below show.
    QVERIFY(r.writeBool(Stend, "useST1", true));
    QVERIFY(r.writeBool(Stend, "useST2", false));
    QVERIFY(r.writeInteger(Stend, "countStend", 10));
    // The name holds spaces, an equals sign and non-Latin letters. The value holds backslashes and
    // a line break. Both must come back unchanged.
    QVERIFY(r.writeString(security, "Оператор = 1", "C:\\Bench\\x\nвторая строка"));
    // An empty value still counts as present. valueExists tells it apart from a name that was
    // never written.
    QVERIFY(r.writeString(security, "User", ""));

    const auto again = RegistryIni::openFile(reg.path());
    QCOMPARE(again->readString(Stend, "useST1", "?"), QString("1"));
    QCOMPARE(again->readString(Stend, "useST2", "?"), QString("0"));
    QCOMPARE(again->readString(Stend, "countStend", "?"), QString("10"));
    QCOMPARE(again->readString(security, "Оператор = 1", "?"), QString("C:\\Bench\\x\nвторая строка"));
    QVERIFY(again->valueExists(security, "User"));
    QCOMPARE(again->readString(security, "User", "?"), QString(""));
    QCOMPARE(again->readSection(security), (QStringList{"Оператор = 1", "User"}));
    // Registry names do not depend on letter case.
    QCOMPARE(again->readString("software\\tk710 v2.0\\CONFSTEND", "COUNTSTEND", "?"), QString("10"));
    // A write under a differently cased name replaces the existing value rather than adding a
    // second one. The section still lists countStend once, in its first spelling, and "again",
    // opened before the write, reads the new 4.
    QVERIFY(r.writeString(Stend, "COUNTstend", "4"));
    QCOMPARE(again->readSection(Stend), (QStringList{"useST1", "useST2", "countStend"}));
    QCOMPARE(again->readInteger(Stend, "countStend", 0), 4);

    // After one value is deleted, the section holds only the operator entry, so readSectionValues
    // has one pair.
    QVERIFY(r.deleteKey(security, "User"));
    QVERIFY(!again->valueExists(security, "User"));
    QCOMPARE(again->readSectionValues(security).size(), 1);
}

// Each name or value holds characters that carry meaning in INI text: comment marks, brackets,
// equals signs, backslashes, escape look-alikes and line breaks. Rows also cover leading and
// trailing spaces and an empty name.
void TstRegistryIni::namesAndTextsSurviveRewrites_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // User names of the database program are value names: any text a user types.
    QTest::newRow("comment mark ;") << ";admin" << "1";
    QTest::newRow("comment mark #") << "#1 operator" << "2";
    QTest::newRow("section bracket") << "[lab]" << "3";
    QTest::newRow("bracket line") << "[a" << "b]";
    QTest::newRow("equals sign") << "a=b" << "=c=";
    QTest::newRow("backslashes") << "\\\\server\\share\\" << "C:\\TK710\\";
    QTest::newRow("escape look-alike") << "\\n" << "\\r\\n";
    QTest::newRow("line breaks") << "two\nlines" << "first\r\nsecond\n";
    QTest::newRow("spaces around") << "  Иванов  " << "  пароль ";
    QTest::newRow("only spaces") << " " << "   ";
    QTest::newRow("empty name") << "" << "";
    QTest::newRow("Cyrillic") << "Петров" << "Поверитель";
}

// The tested pair sits between "before" and "after", so a misread line would show as a changed
// neighbour or a broken order. The second half checks that the text survives when a separate
// object rewrites the file to change another section.
void TstRegistryIni::namesAndTextsSurviveRewrites()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    const QString security = "SoftWare\\TK710 v2.0\\Security";
    fixtures::TempRegistry reg;
    QVERIFY(reg.registry().writeString(security, "before", "x"));
    QVERIFY(reg.registry().writeString(security, name, value));
    QVERIFY(reg.registry().writeString(security, "after", "y"));

    const QList<QPair<QString, QString>> expected{{"before", "x"}, {name, value}, {"after", "y"}};
    QCOMPARE(RegistryIni::openFile(reg.path())->readSectionValues(security), expected);
    // Another program's store rewrites the whole file from what it read.
    QVERIFY(RegistryIni::openFile(reg.path())->writeString(Stend, "ComNo", "2"));
    const auto again = RegistryIni::openFile(reg.path());
    QCOMPARE(again->readSectionValues(security), expected);
    QCOMPARE(again->readString(security, name, "?"), value);
}

// Pins the exact bytes in the file. The text is UTF-8, with the section name in brackets and one
// name=value line per value. A backslash in a value is written doubled, and a blank line closes
// the section.
void TstRegistryIni::fileKeepsTheFormEarlierVersionsWrote()
{
    fixtures::TempRegistry reg;
    QVERIFY(reg.registry().writeStrings(Stend, {{"ComPort", "Имитатор установки"}, {"Путь", "C:\\TK710"}}));
    QCOMPARE(fixtures::fileBytes(reg.path()),
             QString("[SoftWare\\TK710 v2.0\\confStend]\nComPort=Имитатор установки\nПуть=C:\\\\TK710\n\n").toUtf8());
}

// Hand-written file with extra bytes before the first header and an empty section. The same
// section then appears twice in different letter case, and countCH is set in both copies.
void TstRegistryIni::keyWrittenTwiceReadsAsOne()
{
    fixtures::TempRegistry reg;
    QFile f(reg.path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF[SoftWare\\TK710 v2.0\\confStend]\n"
            "\n[software\\tk710 v2.0\\CONFSTEND]\ncountCH=8\ncountStend=4\n"
            "[SoftWare\\TK710 v2.0\\confStend]\nCOUNTCH=12\n");
    f.close();
    // The later duplicate wins, so countCH reads 12 while keeping its first place. The two
    // spellings of the section merge into one list.
    const QList<QPair<QString, QString>> expected{{"countCH", "12"}, {"countStend", "4"}};
    QCOMPARE(reg.registry().readSectionValues(Stend), expected);
    // Writing an unrelated section rewrites the file, and the merged view must read back the same
    // afterwards.
    QVERIFY(reg.registry().writeString("SoftWare\\TK710 v2.0\\confSens", "sens", "1"));
    QCOMPARE(RegistryIni::openFile(reg.path())->readSectionValues(Stend), expected);
    // A write spelled countch replaces the value, and the file is left with a single line spelled
    // countCH.
    QVERIFY(reg.registry().writeString(Stend, "countch", "6"));
    QCOMPARE(RegistryIni::openFile(reg.path())->readString(Stend, "countCH", "?"), QString("6"));
    QCOMPARE(fixtures::fileBytes(reg.path()).count("countCH"), 1);
}

// Two objects opened on one path before either writes stand for two programs. Each must read the
// other's later writes.
void TstRegistryIni::bothProgramsSeeEachOthersWrites()
{
    fixtures::TempRegistry reg;
    const auto controller = RegistryIni::openFile(reg.path());
    const auto database = RegistryIni::openFile(reg.path());
    const QString ust = "SoftWare\\TK710 v2.0\\confUst";
    QVERIFY(controller->writeString(ust, "enumProt", "41"));
    QCOMPARE(database->readString(ust, "enumProt", "0"), QString("41"));
    QVERIFY(database->writeString(ust, "enumProt", "42"));
    // The controller's own later write must not bring back the 41 it wrote earlier: enumProt still
    // reads 42 afterwards.
    QVERIFY(controller->writeString(Stend, "ComNo", "2"));
    QCOMPARE(controller->readString(ust, "enumProt", "0"), QString("42"));
    QCOMPARE(database->readString(Stend, "ComNo", "0"), QString("2"));
}

// None of the path's folders exist. Reads give defaults and an empty section, and nothing is
// created on disk. The first write then succeeds and its value reads back.
void TstRegistryIni::missingFileReadsDefaultsAndIsMadeOnFirstWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("no/such/folder/registry.ini");
    const auto r = RegistryIni::openFile(path);
    QCOMPARE(r->readInteger(Stend, "countStend", 3), 3);
    QCOMPARE(r->readSection(Stend), QStringList());
    QVERIFY(!QFile::exists(path));
    QVERIFY(r->writeInteger(Stend, "countStend", 5));
    QCOMPARE(r->readInteger(Stend, "countStend", 3), 5);
}

void TstRegistryIni::readOnlyFileIsNeitherChangedNorReplaced()
{
    fixtures::TempRegistry reg;
    QVERIFY(reg.registry().writeString(Stend, "ComNo", "1"));
    const QByteArray before = fixtures::fileBytes(reg.path());
    QVERIFY(QFile::setPermissions(reg.path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(reg.registry().writeString(Stend, "ComNo", "1")); // the same value: nothing to write
    // A real change on the read-only file fails. lastError names the file, and both the bytes and
    // the value read stay as they were.
    QVERIFY(!reg.registry().writeString(Stend, "ComNo", "2"));
    QVERIFY(reg.registry().lastError().contains(reg.path()));
    QCOMPARE(fixtures::fileBytes(reg.path()), before);
    QCOMPARE(reg.registry().readString(Stend, "ComNo", "?"), QString("1"));
    // Gives the owner read and write again after the test.
    QFile::setPermissions(reg.path(), QFile::ReadOwner | QFile::WriteOwner);
}

// Lines the parser must step over: a pair before any section, a ';' comment, a line without '=',
// and CRLF line endings. countCH holds "abc", so it reads as the default but is still listed as a
// name. The line without '=' is not listed at all.
void TstRegistryIni::handEditedFileWithJunkLines()
{
    fixtures::TempRegistry reg;
    QFile f(reg.path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("orphan=1\n; comment\n[SoftWare\\TK710 v2.0\\confStend]\r\ncountCH=abc\r\nno separator\r\ncountStend=4\r\n");
    f.close();
    QCOMPARE(reg.registry().readInteger(Stend, "countCH", 6), 6);
    QCOMPARE(reg.registry().readInteger(Stend, "countStend", 3), 4);
    QCOMPARE(reg.registry().readSection(Stend), (QStringList{"countCH", "countStend"}));
}

void TstRegistryIni::environmentOverridesThePath()
{
    fixtures::TempRegistry reg; // sets TK710_REGISTRY_FILE
    // defaultFilePath follows the variable, so open() with no argument writes where the fixture
    // reads.
    QCOMPARE(RegistryIni::defaultFilePath(), reg.path());
    QVERIFY(RegistryIni::open()->writeString(Stend, "test", "7"));
    QCOMPARE(reg.registry().readString(Stend, "test", "0"), QString("7"));
}

// Each row puts something at the store's path that cannot serve as its file. The cases are binary
// bytes, text with no key, bytes that are not valid UTF-8, a directory, and a file the user may
// not read.
void TstRegistryIni::unreadableOrForeignFileIsNeverRewritten_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("unreadable");
    // The explicit size of 13 keeps the embedded zero bytes, which the plain char* form would stop
    // at.
    QTest::newRow("binary junk") << QByteArray("PK\x03\x04\x00\x00\x08\x00 data", 13) << false << false;
    QTest::newRow("text with no key") << QByteArray("these are notes\nnot settings\n") << false << false;
    QTest::newRow("not UTF-8") << QByteArray("[SoftWare\\TK710 v2.0\\confStend]\nenumProt=\xb9 5\n") << false << false;
    QTest::newRow("a folder in its place") << QByteArray() << true << false;
    QTest::newRow("no right to read") << QByteArray("[SoftWare\\TK710 v2.0\\confStend]\nenumProt=4711\n") << false << true;
}

void TstRegistryIni::unreadableOrForeignFileIsNeverRewritten()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, folder);
    QFETCH(bool, unreadable);
    if (unreadable && ::geteuid() == 0)
        QSKIP("the superuser reads every file");
    fixtures::TempRegistry reg;
    if (folder) {
        QVERIFY(QDir().mkpath(reg.path()));
    } else {
        QFile f(reg.path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
    }
    if (unreadable)
        QVERIFY(QFile::setPermissions(reg.path(), QFile::WriteOwner));
    // The store is first used only after the path is filled. problem() then already names the
    // path, before any read or write.
    RegistryIni &r = reg.registry();
    QVERIFY(r.problem().contains(reg.path()));
    QCOMPARE(r.readInteger(Stend, "enumProt", 7), 7); // every value reads as its default
    // The write is refused, and lastError is the same text as problem().
    QVERIFY(!r.writeString(Stend, "enumProt", "8"));
    QCOMPARE(r.lastError(), r.problem());
    // Read permission comes back so fileBytes can compare the content. A directory has no bytes to
    // compare.
    QFile::setPermissions(reg.path(), QFile::ReadOwner | QFile::WriteOwner);
    if (!folder)
        QCOMPARE(fixtures::fileBytes(reg.path()), content);
}

void TstRegistryIni::onlyTheOwnerReadsTheFile()
{
    // It holds the users' password hashes: made, or rewritten, for its owner alone.
    fixtures::TempRegistry reg;
    QVERIFY(reg.registry().writeString(Stend, "ComNo", "1"));
    // Group and other permission bits, which must be clear both after the first write and after a
    // rewrite.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    QCOMPARE(QFile::permissions(reg.path()) & others, QFileDevice::Permissions());
    // Widens the mode to group and other read. The next rewrite must narrow it again without
    // reporting a problem.
    QVERIFY(QFile::setPermissions(reg.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(reg.registry().writeString(Stend, "ComNo", "2"));
    QCOMPARE(QFile::permissions(reg.path()) & others, QFileDevice::Permissions());
    QVERIFY(reg.registry().problem().isEmpty());
}

void TstRegistryIni::fullDiskKeepsTheFileAsItWas()
{
    fixtures::TempRegistry reg;
    // Several values first, so the file has known content to compare against after the failed
    // write.
    QVERIFY(reg.registry().writeStrings(Stend, {{"enumProt", "4711"}, {"ComPort", "/dev/ttyUSB0"}, {"user", "hash"}}));
    const QByteArray before = fixtures::fileBytes(reg.path());
    // Room for the lock file beside it, none for the longer text.
    if (const QString why = fixtures::fullDiskUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    // The lambda runs under a file-size limit of the current size plus 200 bytes. The 200 'ж'
    // characters take 400 bytes in UTF-8, so the rewritten text cannot fit. The lambda returns an
    // empty string on success and lastError otherwise.
    const QString told = fixtures::underFileSizeLimit(before.size() + 200, [&reg] {
        return reg.registry().writeString(Stend, "note", QString(200, u'ж')) ? QString() : reg.registry().lastError();
    });
    // The message must start with the exact text, including the path.
    QVERIFY2(told.startsWith("Файл " + reg.path() + " не записан: Недостаточно места на диске"), qPrintable(told));
    QCOMPARE(fixtures::fileBytes(reg.path()), before);
    // No ".registry*" file may remain beside the registry file after the failure.
    QCOMPARE(QDir(QFileInfo(reg.path()).absolutePath()).entryList({".registry*"}, QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TstRegistryIni)
#include "tst_registryini.moc"
