// Making the archive's protocol workbooks: the protocol number checked first, the report
// data read, one workbook per protocol made by the report engine, the number raised after
// each, then the workbooks opened and whatever went wrong told once.
#include "base/reports/ArchiveProtocols.h"

#include "base/reports/GroupProtocolData.h"
#include "base/reports/SingleProtocolData.h"
#include "base/data/Caption.h"
#include "base/data/MemoryTable.h"
#include "base/data/ReadDataSet.h"
#include "base/reports/SFDataProt.h"
#include "base/data/TDM.h"
#include "common/DataFiles.h"
#include "common/Prompts.h"
#include "report/ProtocolTable.h"
#include "report/ReportEngine.h"
#include "report/ReportOutput.h"
#include "report/ReportPdf.h"

#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>

namespace base {

namespace {

using protocol::ReportData;

/// The hour-glass while the archive is read and the workbooks are made.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

struct Made
{
    QStringList workbooks; ///< made, in order
    QString failure;       ///< why the protocol (or its next workbook) was not made; empty when all were
};

/// What one protocol command works with.
struct Context
{
    TDM &dm;
    SFDataProt &panel;
    QString failurePrefix; ///< "Групповой протокол не создан: "
    bool pdf = false;      ///< a PDF of each protocol beside its workbook ("protocolPdf")
};

/// With auto-increment on, the number is raised after each workbook; one that cannot be is
/// refused before the first, so no protocol goes out under a number the next one repeats.
bool numberCanBeRaised(const SFDataProt &panel, QString *error)
{
    return !panel.CBAuto->isChecked() || raiseProtocolNumberStrict(panel.ENumProt->text(), error).has_value();
}

/// The table of the protocol being made, kept in the data module until the next one.
void keepReportTable(MemoryTable &table, const QList<QVariantList> &rows)
{
    const QStringList &columns = reports::tableColumns();
    table.setFields(columns);
    for (const QVariantList &row : rows) {
        QVariantMap values;
        for (int c = 0; c < columns.size(); ++c)
            values.insert(columns[c], row.value(c));
        table.append(values);
    }
}

/// One workbook `stem`.xlsx in `folder` from the working folder's `templateName` (and its PDF
/// in `layout` when asked for) under `number`. The raised number is stored before the
/// workbook is made, so a crash on the way skips a number and never repeats one; it is given
/// back when the workbook could not be made. False with `made->failure` set on a failure.
bool makeWorkbook(const Context &c, const QString &templateName, reports::ProtocolLayout layout, const QString &folder,
                  const QString &stem, const ReportData &data, Made *made)
{
    const QString number = c.panel.ENumProt->text();
    if (QString error; !c.panel.RaiseProtocolNumber(&error)) {
        made->failure = c.failurePrefix + QStringLiteral("номер протокола не увеличен: ") + error;
        return false;
    }
    keepReportTable(*c.dm.RxMD, data.rows);
    ReportHeader header;
    header.fieldList = [&data] { return data.fields; };
    header.fieldValue = [&data](int index) { return data.values.value(index); };
    const QString path = reports::uniqueWorkbookPath(folder, stem);
    const ReportTable table{reports::tableColumns(), data.rows};
    if (const QString failure = makeReport(DataFiles::locate(templateName), path, header, table, data.positions);
        !failure.isEmpty()) {
        c.panel.giveBackProtocolNumber(c.panel.registry(), number);
        made->failure = c.failurePrefix + failure;
        return false;
    }
    made->workbooks << path;
    // The workbook went out under this number: it stays raised whatever becomes of the PDF.
    if (c.pdf) {
        if (const QString pdfFailure = reports::makeProtocolPdf(reports::pdfPathBeside(path), layout, header, table, data.positions);
            !pdfFailure.isEmpty()) {
            made->failure = c.failurePrefix + pdfFailure;
            return false;
        }
    }
    return true;
}

Made makeGroupProtocol(const Context &c)
{
    Made made;
    QString error;
    const QVariant run = c.dm.ADOMeasure->currentValue(QStringLiteral("PIndex"));
    const std::optional<protocol::MeterType> type =
        protocol::readMeterType(c.dm.database(), c.dm.ADOMeasure->currentValue(QStringLiteral("PPointerTip")), &error);
    std::optional<QList<protocol::StandTable>> stands;
    if (type)
        stands = protocol::readGroupTables(c.dm.database(), run, *type, &error);
    if (stands && stands->isEmpty())
        error = QStringLiteral("в записи архива нет результатов измерений.");
    QString folder;
    if (error.isEmpty())
        folder = reports::protocolsFolder(&error);
    if (!error.isEmpty()) {
        made.failure = c.failurePrefix + error;
        return made;
    }
    for (const protocol::StandTable &stand : *stands) {
        // The header takes the panel as it is now: the number raised after the stand before.
        const ReportData data = protocol::groupReport(stand, *type, c.panel.settings(), QDate::currentDate());
        const QString stem =
            QStringLiteral("Групповой протокол № %1, стенд %2").arg(c.panel.ENumProt->text()).arg(stand.stand);
        if (!makeWorkbook(c, QStringLiteral("GReport.xlsx"), reports::ProtocolLayout::Group, folder, stem, data, &made))
            break;
    }
    return made;
}

Made makeSingleProtocol(const Context &c)
{
    Made made;
    QString error;
    const std::optional<protocol::MeterType> type =
        protocol::readMeterType(c.dm.database(), c.dm.ADOMeasure->currentValue(QStringLiteral("PPointerTip")), &error);
    std::optional<protocol::ArchivedMeter> meter;
    if (type)
        meter = protocol::readArchivedMeter(c.dm.database(), c.dm.ADOPosition->currentValue(QStringLiteral("PIndex")),
                                            &error);
    QString folder;
    if (error.isEmpty())
        folder = reports::protocolsFolder(&error);
    if (!error.isEmpty()) {
        made.failure = c.failurePrefix + error;
        return made;
    }
    const ReportData data = protocol::singleReport(*meter, *type, c.panel.settings(), QDate::currentDate());
    const QString stem = QStringLiteral("Протокол № %1, стенд %2, место %3")
                             .arg(c.panel.ENumProt->text(), meter->position.value(QStringLiteral("PPositionStend")).toString(),
                                  meter->position.value(QStringLiteral("PPositionCh")).toString());
    makeWorkbook(c, QStringLiteral("Report.xlsx"), reports::ProtocolLayout::Single, folder, stem, data, &made);
    return made;
}

/// Checks the number, makes the protocol under the hour-glass, opens what was made and says
/// what went wrong.
void runProtocol(const ProtocolDesk &desk, const QString &failurePrefix, Made (*make)(const Context &))
{
    Prompts &prompts = desk.prompts;
    const Context c{desk.dm, desk.panel, failurePrefix, reports::pdfBesideWorkbook(desk.registry)};
    if (QString error; !numberCanBeRaised(c.panel, &error)) {
        prompts.error(BaseTitle, failurePrefix + error);
        return;
    }
    Made made;
    {
        WaitCursor wait;
        made = make(c);
    }
    if (const QString unopened = reports::openMadeWorkbooks(desk.registry, made.workbooks); !unopened.isEmpty())
        prompts.information(BaseTitle, unopened);
    if (!made.failure.isEmpty())
        prompts.error(BaseTitle, made.failure);
}

} // namespace

void buildGroupProtocol(const ProtocolDesk &desk)
{
    runProtocol(desk, reports::GroupProtocolNotMade, makeGroupProtocol);
}

void buildSingleProtocol(const ProtocolDesk &desk)
{
    runProtocol(desk, QStringLiteral("Протокол не создан: "), makeSingleProtocol);
}

} // namespace base
