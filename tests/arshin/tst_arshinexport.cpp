// The export of verification results to the state register: the reasons of an unfit meter,
// the dates with their zone, the lab's checks, and whole exports from an archive made by the
// init command — fit and unfit branches, skipped meters, escaping, the split at 5000 results,
// the record of exports and what a failure leaves. Every file written is validated against
// the import schema with libxml2 (xmllint).
#include "arshin/ArshinExport.h"
#include "arshin/ImportFile.h"
#include "arshin/ImportResult.h"
#include "arshin/TypeRegister.h"
#include "common/Database.h"
#include "common/RegistryIni.h"
#include "common/SqlDialect.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/TestServer.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

#include <ctime>

using namespace arshin;

namespace {

// The schema path is fixed at build time from the source folder, and every exported file in these
// tests is checked against it.
const QString SchemaFile = QStringLiteral(TK710_SOURCE_DIR "/arshin/verifications-import-2020-06-19.xsd");

/// xmllint's verdict on `file` against the import schema: empty when it validates.
QString schemaErrors(const QString &file)
{
    // A missing xmllint comes back as a non-empty text, so each QCOMPARE against an empty string
    // fails with the install hint rather than passing without a check.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        return QStringLiteral("xmllint is missing (Debian package libxml2-utils; ./setup.sh installs it)");
    QProcess process;
    process.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--schema"), SchemaFile, file});
    // A validator still running after 60 seconds counts as a failure.
    if (!process.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    // A non-zero exit means the file did not validate; xmllint's complaints from stderr become the
    // text, so a failing comparison shows them.
    return process.exitCode() == 0 ? QString() : QString::fromLocal8Bit(process.readAllStandardError());
}

// Lab data that passes every check. The owner holds quotes, an ampersand and angle brackets so the
// export's escaping shows in the XML, and the fourth condition is left empty, which labChecks
// shows to be accepted.
LabData goodLab()
{
    LabData lab;
    lab.signCipher = QStringLiteral("ГЭЛ");
    lab.docTitle = QStringLiteral("МП 000-00");
    lab.etalonNumber = QStringLiteral("3.1.ААА.0001.2026");
    lab.owner = QStringLiteral("ООО \"Рога & Копыта\" <филиал>");
    lab.conditions = {QStringLiteral("23 °C"), QStringLiteral("101,3 кПа"), QStringLiteral("60 %"), {}};
    return lab;
}

/// An archive of the init command's making with the demo types, on its own connection.
class Archive
{
public:
    Archive() : m_dir(true, true)
    {
        // An archive that cannot be opened stops the whole test run, since no test here can go on
        // without one.
        if (const auto error = fixtures::openArchive(m_dir, m_connection))
            qFatal("%s", qPrintable(*error));
    }
    // The named connection is closed when the archive goes out of scope, so each test gets its own
    // fresh connection.
    ~Archive() { Database::close(m_connection); }

    QSqlDatabase db() const { return QSqlDatabase::database(m_connection); }
    /// Where the command line finds the archive: the file, or the server's address.
    QString location() const { return m_dir.server().isSet() ? m_dir.server().url() : m_dir.databasePath(); }
    QString folder() const { return m_dir.path(); }

    // For an INSERT, the SQL is rewritten by the dialect to return the new key. On a server that
    // key is read as a result row, otherwise lastInsertId gives it. Any failing statement aborts
    // the run with the SQL and the driver's error.
    qint64 exec(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q(db());
        const bool insert = sql.startsWith(QLatin1String("INSERT"));
        q.prepare(insert ? dialect::returningKey(db(), sql) : sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        if (insert && dialect::onServer(db()))
            return q.next() ? q.value(0).toLongLong() : 0;
        return q.lastInsertId().toLongLong();
    }
    // A measurement run with the given date text and type index; the return value is its key,
    // which meter() uses to attach meters.
    qint64 run(const QString &date, int tip = 1) const
    {
        return exec(QStringLiteral("INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES (?, ?, 1)"), {date, tip});
    }
    // The four specials fill PSensitivity, PSamochod, PCountDevice and PCountDevice1 in that
    // order, so {0, 1, 0, 0} marks only creep. In these tests a total of 1 gives a fit meter, 2 an
    // unfit one and 0 one with no verdict.
    qint64 meter(qint64 run, int position, const QString &serial, int total, const QVariantList &specials = {0, 0, 0, 0}) const
    {
        return exec(QStringLiteral("INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber, PTotal, "
                                   "PSensitivity, PSamochod, PCountDevice, PCountDevice1) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?)"),
                    QVariantList{run, position, serial, total} + specials);
    }
    // One error point with limits -1 and 1: a mean of 1.5 falls outside them, 0.2 inside, and a
    // null mean counts as no reading.
    void point(qint64 meter, int number, const QVariant &mean) const
    {
        exec(QStringLiteral("INSERT INTO TResult (PSecIndex, PPointNumber, PMeasure, PMeasureMin, PMeasureMax) "
                            "VALUES (?, ?, ?, -1, 1)"),
             {meter, number, mean});
    }
    // A query that fails gives -1, so it never matches an expected count.
    int count(const QString &sql) const
    {
        QSqlQuery q(db());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }

    // A December window, the good lab and a fixed now; that now's date and time make the file
    // names the tests expect.
    ExportOptions options(const QString &out) const
    {
        ExportOptions o;
        o.from = QDate(2026, 12, 1);
        o.to = QDate(2026, 12, 31);
        o.lab = goodLab();
        o.folder = out;
        o.now = QDateTime(QDate(2026, 12, 13), QTime(10, 15, 0));
        return o;
    }

private:
    fixtures::WorkDir m_dir;
    QString m_connection = QStringLiteral("arshin-test");
};

QString fileText(const QString &path)
{
    return QString::fromUtf8(fixtures::fileBytes(path));
}

} // namespace

class TestArshinExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A zone three hours east of UTC, as a lab in Moscow has it; no zone data needed.
        qputenv("TZ", "MSK-3");
        // tzset makes the C library read the TZ just set, so local dates carry +03:00 in the
        // exported XML.
        tzset();
    }

    // The "points and creep" row checks that the outside points are sorted and repeats dropped
    // ({3, 1, 3} becomes "1, 3"), and that "точках" is used for several points but "точке" for
    // one. With no finding at all, the general text is given.
    void reasons_data()
    {
        QTest::addColumn<QList<int>>("outside");
        QTest::addColumn<QList<int>>("noReading");
        QTest::addColumn<bool>("creep");
        QTest::addColumn<bool>("register1");
        QTest::addColumn<QString>("expected");
        QTest::newRow("points and creep") << QList<int>{3, 1, 3} << QList<int>{} << true << false
                                          << QStringLiteral("Основная погрешность вне допуска в точках 1, 3; самоход");
        QTest::newRow("one point without reading")
            << QList<int>{} << QList<int>{2} << false << false
            << QStringLiteral("Нет результата измерения погрешности в точке 2");
        QTest::newRow("register") << QList<int>{} << QList<int>{} << false << true << QStringLiteral("Счетное устройство");
        QTest::newRow("nothing found") << QList<int>{} << QList<int>{} << false << false
                                       << QStringLiteral("Несоответствие требованиям методики поверки");
    }
    void reasons()
    {
        QFETCH(QList<int>, outside);
        QFETCH(QList<int>, noReading);
        QFETCH(bool, creep);
        QFETCH(bool, register1);
        UnfitFindings f;
        f.outsideLimits = outside;
        f.noReading = noReading;
        f.creep = creep;
        f.register1 = register1;
        QTEST(reasonsText(f), "expected");
    }

    void dates()
    {
        // The offset is given in seconds and written as ±hh:mm: -(5 * 3600 + 30 * 60) = -19800
        // becomes -05:30, and zero is written +00:00.
        QCOMPARE(dateText(QDate(2026, 12, 13), 3 * 3600), QStringLiteral("2026-12-13+03:00"));
        QCOMPARE(dateText(QDate(2026, 1, 2), -(5 * 3600 + 30 * 60)), QStringLiteral("2026-01-02-05:30"));
        QCOMPARE(dateText(QDate(2026, 1, 2), 0), QStringLiteral("2026-01-02+00:00"));
        // Each case matches adding the interval in years and stepping back one day: 16 years from
        // the 13th ends on the 12th, and a leap day plus 4 years less a day ends on the 28th.
        QCOMPARE(validUntil(QDate(2026, 12, 13), 16), QDate(2042, 12, 12));
        QCOMPARE(validUntil(QDate(2024, 2, 29), 4), QDate(2028, 2, 28));
        QCOMPARE(validUntil(QDate(2026, 3, 1), 1), QDate(2027, 2, 28));
    }

    // The rows accept one to three capital Cyrillic letters, Ё included, and reject Latin letters
    // that look the same, four letters, small letters and an empty cipher.
    void labChecks_data()
    {
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<bool>("good");
        QTest::newRow("three letters") << QStringLiteral("ГЭЛ") << true;
        QTest::newRow("Ё") << QStringLiteral("Ё") << true;
        QTest::newRow("Latin look-alikes") << QStringLiteral("AB") << false;
        QTest::newRow("four letters") << QStringLiteral("ПОВЕ") << false;
        QTest::newRow("small letters") << QStringLiteral("гэл") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void labChecks()
    {
        QFETCH(QString, cipher);
        QFETCH(bool, good);
        LabData lab = goodLab();
        lab.signCipher = cipher;
        QCOMPARE(lab.problems().isEmpty(), good);
        // Each problem starts with its field's caption, so the form can show which field is at
        // fault.
        if (!good)
            QVERIFY(lab.problems().first().startsWith(caption::SignCipher));

        lab = goodLab();
        // 33 characters is one more than the 32 allowed; problems come back in field order, each
        // with its caption and the actual length where it applies.
        lab.etalonNumber = QString(33, QLatin1Char('1'));
        lab.conditions.humidity.clear();
        QCOMPARE(lab.problems(), QStringList({caption::EtalonNumber + QStringLiteral(": не более 32 символов (сейчас 33)"),
                                              caption::Humidity + QStringLiteral(": не заполнено")}));
    }

    void labStoredAndRead()
    {
        fixtures::TempRegistry temp;
        LabData lab = goodLab();
        lab.signMi = true;
        // A stored lab must load back equal to what was stored, signMi included.
        QVERIFY(lab.store(temp.registry()));
        QCOMPARE(LabData::load(temp.registry()), lab);
        // From a registry file that does not exist, the loaded owner is PrivatePerson.
        QCOMPARE(LabData::load(*RegistryIni::openFile(temp.path() + QStringLiteral(".none"))).owner, PrivatePerson);
    }

    // An older file without the register's tables gets them on first use; a type's data
    // goes with its type.
    void typeRegisterOnOlderFile()
    {
        if (fixtures::archiveOnServer())
            QSKIP("an older archive without the register's tables is a file of a single bench");
        Archive a;
        // Dropping both tables makes an older file; reading its register then gives an empty
        // TypeRegister rather than an error.
        a.exec(QStringLiteral("DROP TABLE TArshinExport"));
        a.exec(QStringLiteral("DROP TABLE TTipArshin"));
        QSqlDatabase db = a.db();
        QString error;
        QCOMPARE(typeRegister::read(db, 1, &error).value(), TypeRegister{});

        const TypeRegister bad{QStringLiteral("52425-13"), 51, {}};
        // An interval of 51 is refused, since the allowed range is 1 to 50.
        QCOMPARE(typeRegister::write(db, 1, bad), caption::Interval + QStringLiteral(": целое число от 1 до 50"));
        QVERIFY(!db.tables().contains(QStringLiteral("TTipArshin"), Qt::CaseInsensitive)); // a refusal changes nothing

        const TypeRegister good{QStringLiteral("52425-13"), 16, QStringLiteral("СЭО-101 исп. 01")};
        QCOMPARE(typeRegister::write(db, 1, good), QString());
        QCOMPARE(typeRegister::read(db, 1, &error).value(), good);
        QVERIFY(db.tables().contains(QStringLiteral("TArshinExport"), Qt::CaseInsensitive));
        // Deleting the type must also delete its register row, as the count of 0 below checks.
        a.exec(QStringLiteral("DELETE FROM TTip WHERE PIndex = 1"));
        QCOMPARE(a.count(QStringLiteral("SELECT COUNT(*) FROM TTipArshin")), 0);
    }

    // One run with every branch: fit, unfit with its reasons, and each reason to skip.
    void exportBranches()
    {
        Archive a;
        QSqlDatabase db = a.db();
        QCOMPARE(typeRegister::write(db, 1, {QStringLiteral("52425-13"), 16, {}}), QString());
        // Type 2 is registered with an interval of 0, so its fit meter has no validity date; type
        // 3 is never registered, so run noNumber gives NoRegisterNumber.
        QCOMPARE(typeRegister::write(db, 2, {QStringLiteral("52425-14"), 0, {}}), QString()); // no interval
        const qint64 run = a.run(QStringLiteral("2026-12-13T10:00:00.000"));
        a.meter(run, 1, QStringLiteral("0001"), 1);
        const qint64 unfit = a.meter(run, 2, QStringLiteral("0002"), 2, {0, 1, 0, 0}); // creep seen
        a.point(unfit, 1, 1.5);
        a.point(unfit, 2, 0.2);
        a.point(unfit, 3, QVariant());
        a.meter(run, 3, QStringLiteral("  "), 1);        // no serial number
        a.meter(run, 4, QStringLiteral("0004"), 0);      // "Нет данных"
        const qint64 noInterval = a.run(QStringLiteral("2026-12-14T09:00:00.000"), 2);
        a.meter(noInterval, 1, QStringLiteral("0005"), 1); // fit, but no interval to tell validity
        a.meter(noInterval, 2, QStringLiteral("0006"), 2); // unfit needs none
        const qint64 noNumber = a.run(QStringLiteral("2026-12-15T09:00:00.000"), 3);
        a.meter(noNumber, 1, QStringLiteral("0007"), 1);
        // This run is one millisecond before the window starts, so meter 0008 is neither written
        // nor counted as skipped.
        a.meter(a.run(QStringLiteral("2026-11-30T23:59:59.999")), 1, QStringLiteral("0008"), 1); // out of range

        const QString out = a.folder();
        const ExportSummary s = exportResults(db, a.options(out));
        QCOMPARE(s.error, QString());
        // fit 1 is meter 0001 alone (0005 is skipped for no interval, 0007 for no register
        // number); unfit 2 are 0002 and 0006.
        QCOMPARE(s.fit, 1);
        QCOMPARE(s.unfit, 2);
        QCOMPARE(s.skipped[int(SkipReason::NoSerial)], 1);
        QCOMPARE(s.skipped[int(SkipReason::NoVerdict)], 1);
        QCOMPARE(s.skipped[int(SkipReason::NoInterval)], 1);
        QCOMPARE(s.skipped[int(SkipReason::NoRegisterNumber)], 1);
        const QString file = QDir(out).filePath(QStringLiteral("arshin_20261213_101500.xml"));
        QCOMPARE(s.files, QStringList{file});
        QVERIFY(s.text().contains(QStringLiteral("Выгружено результатов: 3 (годных: 1, негодных: 2).")));
        QVERIFY(s.text().contains(QStringLiteral("нет заводского номера: 1")));
        QCOMPARE(schemaErrors(file), QString());

        const QString xml = fileText(file);
        QVERIFY(xml.contains(QStringLiteral("<vrf:application xmlns:vrf=\"urn://fgis-arshin.gost.ru/module-verifications/import/2020-06-19\">")));
        QVERIFY(xml.contains(QStringLiteral("<vrf:manufactureNum>0001</vrf:manufactureNum>")));
        QVERIFY(xml.contains(QStringLiteral("<vrf:modification>СЭО-101 01</vrf:modification>")));
        QVERIFY(xml.contains(QStringLiteral("<vrf:vrfDate>2026-12-13+03:00</vrf:vrfDate>")));
        QVERIFY(xml.contains(QStringLiteral("<vrf:validDate>2042-12-12+03:00</vrf:validDate>")));
        QVERIFY(xml.contains(QStringLiteral("<vrf:miOwner>ООО &quot;Рога &amp; Копыта&quot; &lt;филиал&gt;</vrf:miOwner>")));
        // Meter 0002's reasons are in order: point 1 (1.5) outside, point 3 without reading, then
        // creep; point 2 (0.2) is within limits.
        QVERIFY(xml.contains(QStringLiteral("<vrf:reasons>Основная погрешность вне допуска в точке 1; нет результата "
                                            "измерения погрешности в точке 3; самоход</vrf:reasons>")));
        // Only the fit meter gets a validity date and only the two unfit ones an inapplicable
        // block, while all three written results say calibration false.
        QCOMPARE(xml.count(QStringLiteral("<vrf:validDate>")), 1);   // only the fit meter
        QCOMPARE(xml.count(QStringLiteral("<vrf:inapplicable>")), 2);
        QCOMPARE(xml.count(QStringLiteral("<vrf:calibration>false</vrf:calibration>")), 3);
        QVERIFY(!xml.contains(QStringLiteral("0008")));

        // The record: every written meter once, under its file; a second export of only the
        // new ones writes nothing and says why.
        QCOMPARE(a.count(QStringLiteral("SELECT COUNT(*) FROM TArshinExport WHERE PFile = 'arshin_20261213_101500.xml'")), 3);
        ExportOptions again = a.options(out);
        again.onlyNotExported = true;
        // A minute later gives a different file name, so a file written here could not clash with
        // the first one.
        again.now = again.now.addSecs(60);
        const ExportSummary second = exportResults(db, again);
        QCOMPARE(second.error, QString());
        QCOMPARE(second.files, QStringList());
        QCOMPARE(second.skipped[int(SkipReason::AlreadyExported)], 3);
        QVERIFY(second.text().startsWith(QStringLiteral("Нет результатов для выгрузки.")));

        // Chosen runs instead of dates, periodic verification.
        ExportOptions chosen = a.options(out);
        // Chosen runs replace the date window: only run noInterval counts, whose fit meter is
        // skipped for having no interval and whose unfit meter is written.
        chosen.runs = {noInterval};
        chosen.type = VerificationType::Periodic;
        chosen.now = chosen.now.addSecs(120);
        const ExportSummary third = exportResults(db, chosen);
        QCOMPARE(third.unfit, 1);
        QCOMPARE(third.fit, 0);
        // Periodic verification is written as type 2.
        QVERIFY(fileText(third.files.value(0)).contains(QStringLiteral("<vrf:type>2</vrf:type>")));
        QCOMPARE(schemaErrors(third.files.value(0)), QString());
    }

    // A failure leaves nothing: a file name taken, a record that cannot be kept.
    void failuresLeaveNothing()
    {
        Archive a;
        QSqlDatabase db = a.db();
        QCOMPARE(typeRegister::write(db, 1, {QStringLiteral("52425-13"), 16, {}}), QString());
        a.meter(a.run(QStringLiteral("2026-12-13T10:00:00.000")), 1, QStringLiteral("0001"), 1);
        const QString out = a.folder();
        const QString name = QDir(out).filePath(QStringLiteral("arshin_20261213_101500.xml"));

        // An empty file already sits under the name the export would use. The export must fail,
        // leave that file empty and record nothing.
        QVERIFY(QFile(name).open(QIODevice::WriteOnly)); // an earlier file of that name stays
        ExportSummary s = exportResults(db, a.options(out));
        QVERIFY(!s.error.isEmpty());
        QCOMPARE(fixtures::fileBytes(name), QByteArray());
        QCOMPARE(a.count(QStringLiteral("SELECT COUNT(*) FROM TArshinExport")), 0);
        QVERIFY(QFile::remove(name));

        if (fixtures::archiveOnServer())
            return; // the refusing trigger below is written for the file's engine
        // The trigger refuses every record row, so the export must remove the file it wrote and
        // report that nothing was recorded.
        a.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON TArshinExport BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        s = exportResults(db, a.options(out));
        QVERIFY(s.error.startsWith(QStringLiteral("Выгрузка не записана в базу данных, файлы удалены: ")));
        QVERIFY(!QFile::exists(name));
        QCOMPARE(s.files, QStringList());

        // From after to and a folder that does not exist give exactly two problems.
        ExportOptions bad = a.options(out + QStringLiteral("/none"));
        bad.from = QDate(2026, 12, 31);
        bad.to = QDate(2026, 12, 1);
        QCOMPARE(optionProblems(bad).size(), 2);
    }

    // 10 001 meters: 5000, 5000 and 1 in three files named by part, each valid.
    void splitAt5000()
    {
        Archive a;
        QSqlDatabase db = a.db();
        QCOMPARE(typeRegister::write(db, 1, {QStringLiteral("52425-13"), 16, {}}), QString());
        const qint64 run = a.run(QStringLiteral("2026-12-13T10:00:00.000"));
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber, PTotal) "
                                      "VALUES (?, 1, 1, ?, 1)"));
        // 2 * ResultsPerFile + 1 meters, all in one transaction; at 5000 a file that makes 10 001.
        for (int i = 1; i <= 2 * ResultsPerFile + 1; ++i) {
            insert.addBindValue(run);
            insert.addBindValue(QStringLiteral("N%1").arg(i));
            QVERIFY(insert.exec());
        }
        QVERIFY(db.commit());

        const ExportSummary s = exportResults(db, a.options(a.folder()));
        QCOMPARE(s.error, QString());
        QCOMPARE(s.files.size(), 3);
        const int expected[] = {ResultsPerFile, ResultsPerFile, 1};
        for (int part = 0; part < 3; ++part) {
            // With more than one file, each name gains _part_N counted from 1.
            QVERIFY(s.files[part].endsWith(QStringLiteral("arshin_20261213_101500_part_%1.xml").arg(part + 1)));
            QCOMPARE(fileText(s.files[part]).count(QStringLiteral("<vrf:result>")), expected[part]);
            QCOMPARE(schemaErrors(s.files[part]), QString());
        }
        // The record names each meter's own file: only the one meter of the third part has
        // _part_3.
        QCOMPARE(a.count(QStringLiteral("SELECT COUNT(*) FROM TArshinExport WHERE PFile LIKE '%_part_3.xml'")), 1);
        // Exactly ResultsPerFile results fit in one file, named without a part suffix.
        QCOMPARE(importFileNames(QStringLiteral("b"), ResultsPerFile), QStringList{QStringLiteral("b.xml")});
    }

    // The command line: the lab's data from the registry, the summary on stdout.
    void commandLine()
    {
        Archive a;
        QSqlDatabase db = a.db();
        QCOMPARE(typeRegister::write(db, 1, {QStringLiteral("52425-13"), 16, {}}), QString());
        a.meter(a.run(QStringLiteral("2026-12-13T10:00:00.000")), 1, QStringLiteral("0001"), 1);
        fixtures::TempRegistry temp;
        const QString out = a.folder() + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(out));
        // The archive is handed over by location(), so the same call works with a file and with a
        // server.
        const QString tool = fixtures::programPath(QStringLiteral("tk710-db"));
        const QStringList args{QStringLiteral("arshin"), a.location(),
                               QStringLiteral("--from"), QStringLiteral("2026-12-01"), QStringLiteral("--to"),
                               QStringLiteral("2026-12-31"), QStringLiteral("--out"), out};
        QProcess p;
        p.start(tool, args);
        QVERIFY(p.waitForFinished(60000));
        // The registry holds no lab data yet; exit code 1 together with the cipher's caption on
        // stderr shows the check ran before any export.
        QCOMPARE(p.exitCode(), 1); // the lab form was never filled in
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(caption::SignCipher));

        QVERIFY(goodLab().store(temp.registry()));
        // With the lab stored, the same call with --type 2 succeeds and writes one valid file.
        p.start(tool, args + QStringList{QStringLiteral("--type"), QStringLiteral("2")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardOutput()).contains(QStringLiteral("годных: 1")));
        const QStringList files = QDir(out).entryList({QStringLiteral("*.xml")});
        QCOMPARE(files.size(), 1);
        QCOMPARE(schemaErrors(QDir(out).filePath(files[0])), QString());

        // A date that cannot exist gives exit code 2, set apart from the failed lab check's 1.
        p.start(tool, {QStringLiteral("arshin"), QStringLiteral("x.db"), QStringLiteral("--from"), QStringLiteral("13.13.2026")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestArshinExport)
#include "tst_arshinexport.moc"
