// The archive's protocols as PDF beside their workbooks when the registry asks for it: the
// group protocol of a run (per stand: number, stand, serial numbers, means in the regional
// format, verdicts) and the protocol of one meter (serial number, place, conclusion).
#include "base/data/ReadDataSet.h"
#include "common/Database.h"
#include "common/ProtocolSettings.h"
#include "report/ProtocolTable.h"
#include "tests/fixtures/BaseWindow.h"
#include "tests/fixtures/PdfText.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <QTest>

namespace {

// Writes a controller archive with one run, starts the program on it and reads back the PDFs it
// saved; startOnRun must come before any protocol action, since it sets the registry, copies the
// templates and makes the run current.
struct Archive : fixtures::BaseWindow
{
    // Key of the written TMeasure row; startOnRun locates the run list on it so both protocol
    // actions work on this run.
    QVariant run;

    /// A run with two meters on stand 1, each with a result at point 1; the program started
    /// on it with a Russian system's regional settings, protocols saved only, as PDF too.
    bool startOnRun()
    {
        auto reg = registry();
        // Protocols are saved without being opened, also as PDF, and numbered automatically from
        // 7, so the group protocol gets № 7 and the single one № 8.
        for (const auto &[ident, value] : {std::pair{"openProtocol", "0"}, std::pair{"protocolPdf", "1"},
                                           std::pair{"eautoInc", "1"}, std::pair{"enumProt", "7"}})
            reg->writeString(ProtocolSettings::Key, QString::fromLatin1(ident), QString::fromLatin1(value));
        // Both templates go beside the database; a failed copy ends the setup with false.
        for (const char *name : {"GReport.xlsx", "Report.xlsx"})
            if (!QFile::copy(fixtures::programPath(name), dir.filePath(name)))
                return false;
        // The archive is written before the program starts, so its datasets open on the new run.
        if (!write() || !start())
            return false;
        QLocale russian(QLocale::Russian, QLocale::Russia);
        russian.setNumberOptions(QLocale::OmitGroupSeparator);
        // Made the default after start, so the expected PDF texts use a decimal comma: 0.123 is
        // looked for as "0,123".
        QLocale::setDefault(russian);
        return dm().ADOMeasure->locate(QStringLiteral("PIndex"), run);
    }
    bool write()
    {
        const QString connection = QStringLiteral("controller");
        // A true result from openArchive ends the write with false.
        if (fixtures::openArchive(dir, connection))
            return false;
        bool ok = true;
        {
            // The query lives in its own scope, so it is gone before Database::close below.
            QSqlQuery q(QSqlDatabase::database(connection));
            ok = q.exec("INSERT INTO TMeasure (PDate, PPointerTip, PPointerTest) VALUES ('2026-12-11T10:00:00.000', "
                        "(SELECT MIN(PIndex) FROM TTip), (SELECT MIN(PIndex) FROM TTest))");
            // With no key from lastInsertId, run stays invalid and write returns false.
            run = q.lastInsertId();
            // Verdict code 1 for N-1 and 2 for N-2; the group PDF is expected to contain "Не
            // Годен", and N-2's own protocol "Не годен".
            for (const auto &[position, number, mean, total] : {std::tuple{1, "N-1", 0.123, 1}, std::tuple{2, "N-2", 1.5, 2}}) {
                q.prepare("INSERT INTO TPositionCH (PSecIndex, PPositionStend, PPositionCh, PNumber, PTotal) "
                          "VALUES (?, 1, ?, ?, ?)");
                for (const QVariant &v : {run, QVariant(position), QVariant(number), QVariant(total)})
                    q.addBindValue(v);
                ok = ok && q.exec();
                const QVariant meter = q.lastInsertId();
                // One result at point 1 with limits ±1, so N-2's mean of 1.5 lies above the upper
                // limit.
                q.prepare("INSERT INTO TResult (PSecIndex, PPointNumber, PPersentU, PPersentI, PKM, PMeasure, PSKOMeasure, "
                          "PMeasureMax, PMeasureMin, PInverseTok, PCountMeasure, PTimeM, PTimeS, PAngle) "
                          "VALUES (?, 1, 100, 100, '1', ?, 0.012, 1, -1, 0, 3, '0', '20', 0)");
                q.addBindValue(meter);
                q.addBindValue(mean);
                // Once a statement fails, ok stays false for the remaining inserts.
                ok = ok && q.exec();
            }
        }
        Database::close(connection);
        return ok && run.isValid();
    }
    QString pdfText(const QString &name) const
    {
        // simplified() collapses line breaks and runs of spaces, so a phrase split across lines in
        // the PDF still matches.
        return fixtures::pdfPages(dir.filePath("Протоколы/" + name)).join('\n').simplified();
    }
};

} // namespace

class TstPrintProtocols : public QObject
{
    Q_OBJECT
private slots:
    void archiveProtocolsAlsoAsPdf();
};

void TstPrintProtocols::archiveProtocolsAlsoAsPdf()
{
    Archive a;
    QVERIFY(a.startOnRun());
    a.main().AGReportXLExecute();
    QVERIFY2(a.prompts.shown().isEmpty(), qPrintable(a.prompts.texts().join('\n')));
    const QString group = a.pdfText("Групповой протокол № 7, стенд 1.pdf");
    for (const QString &text : {QStringLiteral("ПРОТОКОЛ ПОВЕРКИ № 7 ОТ ") + reports::protocolDate(QLocale(), QDate::currentDate()),
                                QStringLiteral("Стенд №1"), QStringLiteral("№N-1"), QStringLiteral("№N-2"),
                                QStringLiteral("0,123"), QStringLiteral("1,5"), QStringLiteral("0,012"),
                                QStringLiteral("Не Годен")})
        QVERIFY2(group.contains(text), qPrintable(text));

    // Makes the meter at place 2 current, so the single protocol is made for N-2.
    QVERIFY(a.dm().ADOPosition->locate(QStringLiteral("PPositionCh"), 2));
    a.main().AReportXlExecute();
    QVERIFY2(a.prompts.shown().isEmpty(), qPrintable(a.prompts.texts().join('\n')));
    // Each protocol action leaves one PDF here, and the single one is numbered 8 because the group
    // protocol used 7.
    QCOMPARE(QDir(a.dir.filePath("Протоколы")).entryList({"*.pdf"}, QDir::Files, QDir::Name),
             (QStringList{"Групповой протокол № 7, стенд 1.pdf", "Протокол № 8, стенд 1, место 2.pdf"}));
    const QString single = a.pdfText("Протокол № 8, стенд 1, место 2.pdf");
    for (const char *text : {"ПРОТОКОЛ ПОВЕРКИ № 8", "Заводской №: N-2", "Заключение: Не годен", "1,5", "0,012"})
        QVERIFY2(single.contains(QString::fromUtf8(text)), text);
}

QTEST_MAIN(TstPrintProtocols)
#include "tst_printprotocols.moc"
