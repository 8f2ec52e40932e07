/*
 * Builds one group protocol workbook, and optionally a PDF beside it, for each present stand.
 * tableRows supplies the table, whose last row is the conclusion row, and headerValue maps each
 * header field index to a value from the form, the stand's record or that row. BuildGroupProtocol
 * drives the loop: it reads the form's protocol number, raises and stores it, and only then makes
 * the workbook. A failed workbook gives its number back and a failed PDF does not. Any failure
 * ends the loop and returns the workbooks already made together with the failure text.
 */
#include "bench/data/GroupProtocolBuilder.h"

#include "bench/data/TFdataReport.h"
#include "report/ProtocolTable.h"
#include "report/ReportEngine.h"
#include "report/ReportOutput.h"
#include "report/ReportPdf.h"

#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QLocale>

namespace bench::protocol {

namespace {

// Header indices 0..13 are fixed fields, 14..19 come from the table's last row, and 20 onward are
// serial numbers. This must match the order headerFields gives the template.
constexpr int FirstHeaderResult = 14; ///< Result1 .. Result6 of the header
constexpr int FirstSerialNumber = 20; ///< NumCh1 ..
constexpr int FirstTableResult = reports::column::result(1); ///< Result1 of the table

} // namespace

QVariant headerValue(int index, int stand, const GroupRun &run, const TFdataReport &form, const QString &number,
                     const QVariantList &lastRow)
{
    const TStend &s = (*run.stands)[std::size_t(stand)];
    switch (index) {
    case 0:
        // The date as the regional settings print it; the controller's own numbers keep '.'.
        return QStringLiteral("ГРУППОВОЙ  ПРОТОКОЛ  ПОВЕРКИ  № ") + number + QStringLiteral("  ОТ  ") +
               reports::protocolDate(QLocale::system(), QDate::currentDate());
    case 1:
        return reports::installationText(form.settings());
    case 2: return QStringLiteral("Стенд №") + QString::number(stand);
    case 3: return form.EPPover->text();
    case 4: return QStringLiteral("Поверку произвел: ") + form.EMakerPov->text();
    case 5: return s.Tip;
    case 6: return s.Identificator;
    case 7: return s.Unom;
    case 8: return s.Inom;
    case 9: return s.ReductRate;
    case 10: return s.Maker;
    case 11: return s.ClassT;
    case 12: return s.CenaDel;
    case 13: return s.Imax;
    default: break;
    }
    if (index >= FirstHeaderResult && index < FirstSerialNumber) {
        // For example, index 16 reads column FirstTableResult + 2 of lastRow. When the stand has
        // no rows, lastRow is empty and every such field is an empty string.
        const int column = FirstTableResult + index - FirstHeaderResult;
        return column < lastRow.size() ? lastRow.at(column).toString() : QString();
    }
    // Index 22 gives position 3, shown as "№" plus its typed serial number only when countCH and
    // MaxPositions both reach 3. Indices outside all ranges give a null QVariant.
    const int position = index - FirstSerialNumber + 1;
    if (position >= 1 && position <= run.countCH && position <= MaxPositions)
        return QStringLiteral("№") + run.serialNumber(stand, position);
    return {};
}

Made BuildGroupProtocol(const GroupRun &run, TFdataReport &form, const QString &templatePath, const QString &folder)
{
    Made made;
    const bool pdf = reports::pdfBesideWorkbook(form.registry());
    // Stands are numbered from 1 and capped by both countStend and MaxStands. A stand that is not
    // present uses no number.
    for (int stand = 1; stand <= run.countStend && stand <= MaxStands; ++stand) {
        const TStend &s = (*run.stands)[std::size_t(stand)];
        if (!s.Present)
            continue;
        const QList<QVariantList> rows =
            tableRows(run.steps, *run.results, *run.pointHasData, stand, s, run.countCH, run.sensThreshold);
        const QVariantList lastRow = rows.isEmpty() ? QVariantList() : rows.last();
        // The raised number is stored before the workbook is made: a crash on the way skips a
        // number, never gives two protocols the same one.
        const QString number = form.ENumProt->text();
        if (QString error; !form.RaiseProtocolNumber(&error)) {
            made.failure = reports::GroupProtocolNotMade + QStringLiteral("номер протокола не увеличен: ") + error;
            return made;
        }
        ReportHeader header;
        // Both lambdas capture this iteration's locals by reference, so header is only valid
        // within the iteration. Only makeReport and makeProtocolPdf below use it.
        header.fieldList = [&] { return headerFields(run.countCH); };
        header.fieldValue = [&](int index) { return headerValue(index, stand, run, form, number, lastRow); };
        const QString path =
            reports::uniqueWorkbookPath(folder, QStringLiteral("Групповой протокол № %1, стенд %2").arg(number).arg(stand));
        const ReportTable table{reports::tableColumns(), rows};
        if (const QString failure = makeReport(templatePath, path, header, table, run.countCH); !failure.isEmpty()) {
            // The number is handed back only here, because no workbook went out under it.
            form.giveBackProtocolNumber(form.registry(), number);
            made.failure = reports::GroupProtocolNotMade + failure;
            return made;
        }
        made.workbooks << path;
        // The workbook went out under this number: it stays raised whatever becomes of the PDF.
        if (pdf) {
            const QString pdfFailure = reports::makeProtocolPdf(reports::pdfPathBeside(path), reports::ProtocolLayout::Group,
                                                                header, table, run.countCH);
            if (!pdfFailure.isEmpty()) {
                made.failure = reports::GroupProtocolNotMade + pdfFailure;
                return made;
            }
        }
    }
    return made;
}

} // namespace bench::protocol
