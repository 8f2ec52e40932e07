// The controller's group protocol as PDF beside each workbook when the registry asks for it:
// one per present stand, under the workbook's name, with the number, stand, serial numbers and
// means its workbook has; none unless asked for.
#include "bench/data/GroupProtocolBuilder.h"
#include "bench/data/TFdataReport.h"
#include "common/ProtocolSettings.h"
#include "common/RegistryIni.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/PdfText.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace bench;

namespace {

/// A finished run with one error step on stands 1 and 3, three meters each.
struct Run
{
    // Entry 0 goes unused so that step number 1 indexes entry 1; hasData likewise marks only step
    // 1 as carried out.
    ResultsBuffer results = ResultsBuffer(2);
    std::vector<quint8> hasData{0, 1};
    // Stands are indexed by their number, and only stands 1 and 3 are made present, so stand 2
    // gets no workbook and two are expected.
    StandArray stands{};
    protocol::GroupRun run;

    Run()
    {
        protocol::Step step;
        step.number = 1;
        step.percentU = step.percentI = 100;
        step.u = 230;
        step.i = 5;
        step.measureMin = -1;
        step.measureMax = 1;
        step.timeM = QStringLiteral("1");
        step.timeS = QStringLiteral("0");
        run.steps << step;
        for (int s : {1, 3}) {
            stands[std::size_t(s)].Present = true;
            stands[std::size_t(s)].Tip = QStringLiteral("СЭО-101");
            for (int p = 1; p <= 3; ++p) {
                stands[std::size_t(s)].Channel[std::size_t(p)] = true;
                // Each mean is distinct per stand and position, e.g. stand 3 at position 2 gives
                // 0.32, which the test later looks for printed as "0.320".
                results[1][std::size_t(s)].Mean[std::size_t(p)] = 0.1 * s + 0.01 * p;
                results[1][std::size_t(s)].Deviation[std::size_t(p)] = 0.005;
            }
        }
        // The run holds pointers to this object's own members, so a copy of Run would still point
        // at the original's buffers.
        run.results = &results;
        run.pointHasData = &hasData;
        run.stands = &stands;
        run.countStend = 3;
        run.countCH = 3;
        // Serial numbers come out as, e.g., "S3-2" for stand 3 at position 2, which the PDF check
        // expects as "№S3-2".
        run.serialNumber = [](int stand, int position) { return QStringLiteral("S%1-%2").arg(stand).arg(position); };
    }
};

} // namespace

class TstGroupProtocolPdf : public QObject
{
    Q_OBJECT
private slots:
    // With the C locale, numbers print with a dot, the same as QString::number produces in the
    // checks below.
    void initTestCase() { QLocale::setDefault(QLocale::c()); } // as the controller runs
    void aPdfBesideEachWorkbookWhenAskedFor();
    void noneUnlessAskedFor();
};

void TstGroupProtocolPdf::aPdfBesideEachWorkbookWhenAskedFor()
{
    fixtures::TempRegistry reg;
    // Setting protocolPdf to "1" is what asks for the PDFs; noneUnlessAskedFor leaves it unset.
    QVERIFY(reg.registry().writeString(ProtocolSettings::Key, QStringLiteral("protocolPdf"), QStringLiteral("1")));
    TFdataReport form(reg.registry());
    form.ENumProt->setText(QStringLiteral("7"));
    // With auto-increment on, stand 1 takes number 7 and stand 3 takes 8.
    form.CBAuto->setChecked(true);
    Run r;
    QTemporaryDir folder;
    const protocol::Made made =
        protocol::BuildGroupProtocol(r.run, form, fixtures::programPath(QStringLiteral("GReport.xlsx")), folder.path());
    QCOMPARE(made.failure, QString());
    QCOMPARE(made.workbooks.size(), 2);
    QCOMPARE(QDir(folder.path()).entryList({"*.pdf"}, QDir::Files, QDir::Name),
             (QStringList{"Групповой протокол № 7, стенд 1.pdf", "Групповой протокол № 8, стенд 3.pdf"}));

    for (const auto &[file, number, stand] : {std::tuple{"Групповой протокол № 7, стенд 1.pdf", "7", 1},
                                              std::tuple{"Групповой протокол № 8, стенд 3.pdf", "8", 3}}) {
        // Pages are joined and whitespace is simplified, so the checks do not depend on where the
        // PDF breaks its lines.
        const QString text = fixtures::pdfPages(folder.filePath(QString::fromUtf8(file))).join('\n').simplified();
        QVERIFY2(text.contains(QStringLiteral("ГРУППОВОЙ ПРОТОКОЛ ПОВЕРКИ № %1 ОТ").arg(number)), file);
        QVERIFY(text.contains(QStringLiteral("Стенд №%1").arg(stand)));
        for (int p = 1; p <= 3; ++p) {
            QVERIFY(text.contains(QStringLiteral("№S%1-%2").arg(stand).arg(p)));
            // the mean, as the workbook shows it
            QVERIFY2(text.contains(QString::number(0.1 * stand + 0.01 * p, 'f', 3)), qPrintable(text));
        }
        QVERIFY(text.contains("Годен"));
    }
    // After numbers 7 and 8 were used, the field holds 9, the next free number.
    QCOMPARE(form.ENumProt->text(), QStringLiteral("9"));
}

void TstGroupProtocolPdf::noneUnlessAskedFor()
{
    fixtures::TempRegistry reg;
    TFdataReport form(reg.registry());
    Run r;
    QTemporaryDir folder;
    const protocol::Made made =
        protocol::BuildGroupProtocol(r.run, form, fixtures::programPath(QStringLiteral("GReport.xlsx")), folder.path());
    QCOMPARE(made.failure, QString());
    QCOMPARE(made.workbooks.size(), 2);
    // Without the setting, no PDF is made, though both workbooks still are.
    QVERIFY(QDir(folder.path()).entryList({"*.pdf"}, QDir::Files).isEmpty());
}

QTEST_MAIN(TstGroupProtocolPdf)
#include "tst_groupprotocolpdf.moc"
