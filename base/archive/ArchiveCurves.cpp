/*
 * Builds and shows error curves from the archive's stored results. readArchiveCurves takes the
 * current run and meter rows of the TDM data sets and queries TResult joined with TPositionCH, for
 * one meter or for every meter of its stand. It fills the rows and the header lines from that
 * query. showArchiveCurves shows its refusal, or else opens an ArchiveCurves dialog. The dialog
 * fills its ErrorCurves from the rows and draws them in an ErrorChart; its buttons print the
 * chart, or render it to PNG or PDF in memory before the file is written whole.
 */
#include "base/archive/ArchiveCurves.h"

#include "base/data/Caption.h"
#include "base/data/DataSet.h"
#include "base/data/ReadDataSet.h"
#include "base/data/TDM.h"
#include "base/grid/SaveDialog.h"
#include "charts/ChartPage.h"
#include "charts/ErrorChart.h"
#include "common/Database.h"
#include "common/Prompts.h"
#include "common/SafeFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace base {

QString readArchiveCurves(const TDM &dm, CurvesOf what, QList<charts::ResultRow> &rows, QStringList &header)
{
    const ReadDataSet &runs = *dm.ADOMeasure;
    const ReadDataSet &meters = *dm.ADOPosition;
    // Both current rows are needed: the run gives PIndex and the header, and the meter gives the
    // stand even when the whole stand is drawn.
    if (runs.currentRow() < 0 || meters.currentRow() < 0)
        return QStringLiteral("Выберите проверку и счетчик в архиве.");
    const QVariant run = runs.currentValue(QStringLiteral("PIndex"));
    const QVariant stand = meters.currentValue(QStringLiteral("PPositionStend"));
    // The first header line names the run; a second line, added below, names the stand and, for
    // one meter, its position and number.
    header = {QStringLiteral("Проверка %1, тип %2 %3, тест «%4»")
                  .arg(displayText(runs.currentValue(QStringLiteral("PDate")), true),
                       runs.currentValue(QStringLiteral("PTip")).toString(),
                       runs.currentValue(QStringLiteral("PIdentificator")).toString(),
                       runs.currentValue(QStringLiteral("PNameTable")).toString())};
    // The statement grows before it is prepared, and values keeps the bind order of the
    // placeholders: run, stand, then the meter's PIndex only for CurvesOf::Meter.
    QString statement = QStringLiteral(
        "SELECT p.PNumber, p.PPositionCh, r.PPointNumber, r.PPersentI, r.PKM, r.PMeasure, r.PMeasureMin, r.PMeasureMax "
        "FROM TPositionCH p JOIN TResult r ON r.PSecIndex = p.PIndex WHERE p.PSecIndex = ? AND p.PPositionStend = ?");
    QVariantList values{run, stand};
    if (what == CurvesOf::Meter) {
        statement += QStringLiteral(" AND p.PIndex = ?");
        values << meters.currentValue(QStringLiteral("PIndex"));
        header << QStringLiteral("Стенд №%1, позиция %2, счетчик № %3")
                      .arg(stand.toString(), meters.currentValue(QStringLiteral("PPositionCh")).toString(),
                           meters.currentValue(QStringLiteral("PNumber")).toString());
    } else {
        header << QStringLiteral("Стенд №%1").arg(stand.toString());
    }
    // Ordered by position, then point, so each meter's points arrive together and in point order.
    statement += QStringLiteral(" ORDER BY p.PPositionCh, r.PPointNumber");
    QSqlQuery q(dm.database());
    // Rows are read once, in order.
    q.setForwardOnly(true);
    q.prepare(statement);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return Database::engineMessage(q.lastError());
    rows.clear();
    while (q.next()) {
        // A meter without a number is labelled by its position, e.g. position 4 gives "Поз. 4".
        const QString number = q.value(0).toString().trimmed();
        // A NULL PMeasure becomes nullopt, so a missing reading stays apart from 0; NULL limits
        // become 0.0.
        rows << charts::ResultRow{number.isEmpty() ? QStringLiteral("Поз. %1").arg(q.value(1).toInt()) : number,
                                  q.value(2).toInt(),
                                  q.value(3).toDouble(),
                                  q.value(4).toString(),
                                  q.isNull(5) ? std::nullopt : std::optional(q.value(5).toDouble()),
                                  q.value(6).toDouble(),
                                  q.value(7).toDouble()};
    }
    // next() returns false both at the end and on a failed fetch, so the error is checked after
    // the loop.
    if (q.lastError().isValid())
        return Database::engineMessage(q.lastError());
    // A run whose meters have no results is refused rather than shown as an empty chart.
    if (rows.isEmpty())
        return QStringLiteral("У счетчиков нет результатов измерения погрешности.");
    return {};
}

ArchiveCurves::ArchiveCurves(Prompts &prompts, const QList<charts::ResultRow> &rows, const QStringList &header,
                             QWidget *parent)
    : QDialog(parent), m_prompts(prompts), m_header(header)
{
    setObjectName(QStringLiteral("ArchiveCurves"));
    setWindowTitle(QStringLiteral("Кривые погрешности"));
    resize(1000, 650);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(header.join(QLatin1Char('\n')), this);
    title->setObjectName(QStringLiteral("LCurvesHeader"));
    layout->addWidget(title);
    // The chart is given m_curves, which the next lines fill from the rows.
    m_chart = new charts::ErrorChart(m_curves, this);
    layout->addWidget(m_chart, 1);
    charts::fillFromResults(m_curves, rows);

    auto *buttons = new QHBoxLayout;
    // Each button gets an object name, an accessible name without the mnemonic ampersand, and
    // autoDefault off, so none becomes the default button when it takes focus.
    const auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    BPrint = button("BPrint", QStringLiteral("&Печать…"));
    BPng = button("BPng", QStringLiteral("Сохранить P&NG…"));
    BPdf = button("BPdf", QStringLiteral("Сохранить P&DF…"));
    buttons->addStretch(1);
    BClose = button("BClose", QStringLiteral("&Закрыть"));
    layout->addLayout(buttons);
    connect(BPrint, &QPushButton::clicked, this, &ArchiveCurves::print);
    connect(BPng, &QPushButton::clicked, this, [this] { saveAs(false); });
    connect(BPdf, &QPushButton::clicked, this, [this] { saveAs(true); });
    // Close only accepts the dialog; nothing is returned to the caller.
    connect(BClose, &QPushButton::clicked, this, &QDialog::accept);
}

void ArchiveCurves::print()
{
    QPrinter printer(QPrinter::HighResolution);
    // Landscape is preset; the print dialog may still change it.
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать"));
    // Cancelling the dialog prints nothing and shows nothing.
    if (!m_prompts.execDialog(dialog))
        return;
    // A failed print names the printer chosen in the dialog.
    if (!charts::printChart(printer, m_header, *m_chart))
        m_prompts.error(BaseTitle, QStringLiteral("Печать на принтере \"%1\" не выполнена.").arg(printer.printerName()));
}

void ArchiveCurves::saveAs(bool pdf)
{
    QFileDialog dialog(this, pdf ? QStringLiteral("Сохранить в PDF") : QStringLiteral("Сохранить рисунок"));
    prepareSaveDialog(dialog, pdf ? QStringLiteral("SaveCurvesPdf") : QStringLiteral("SaveCurvesPng"),
                      {pdf ? QStringLiteral("Документ PDF (*.pdf)") : QStringLiteral("Рисунок PNG (*.png)")});
    if (!m_prompts.execDialog(dialog))
        return;
    QString path = chosenFile(dialog);
    // The file dialog may give no file; then nothing happens.
    if (path.isEmpty())
        return;
    const QString suffix = pdf ? QStringLiteral(".pdf") : QStringLiteral(".png");
    // The suffix is added when missing in any case, e.g. "curves" becomes "curves.png" but "A.PNG"
    // stays. mayReplace then asks about the final path, so an existing file is checked under its
    // real name.
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    if (!mayReplace(m_prompts, path))
        return;
    // Each writer returns an empty string or the message to show.
    if (const QString failure = pdf ? savePdf(path) : savePng(path); !failure.isEmpty())
        m_prompts.error(BaseTitle, failure);
}

QString ArchiveCurves::savePng(const QString &path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The image is encoded into memory first, so a failed encode returns before any file is
    // written.
    if (!buffer.open(QIODevice::WriteOnly) || !charts::chartImage(m_header, *m_chart).save(&buffer, "PNG"))
        return QStringLiteral("Файл %1 не записан.").arg(QDir::toNativeSeparators(path));
    return files::writeWhole(path, bytes);
}

QString ArchiveCurves::savePdf(const QString &path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // painted covers both opening the buffer and painting the chart; either failure gives the same
    // message naming the path.
    bool painted = buffer.open(QIODevice::WriteOnly);
    if (painted) {
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        // 300 dpi on landscape A4, with margins of 12 points (the QPageLayout constructor's
        // default unit).
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12)));
        writer.setTitle(QStringLiteral("Кривые погрешности"));
        writer.setCreator(BaseTitle);
        painted = charts::printChart(writer, m_header, *m_chart);
    }
    if (!painted)
        return QStringLiteral("Файл %1 не записан.").arg(QDir::toNativeSeparators(path));
    return files::writeWhole(path, bytes);
}

void showArchiveCurves(Prompts &prompts, const TDM &dm, CurvesOf what, QWidget *parent)
{
    QList<charts::ResultRow> rows;
    QStringList header;
    // A refusal is shown as information, not as an error, and no window opens.
    if (const QString why = readArchiveCurves(dm, what, rows, header); !why.isEmpty()) {
        prompts.message(Prompts::Icon::Information, BaseTitle, why);
        return;
    }
    ArchiveCurves window(prompts, rows, header, parent);
    // The window is modal and lives on the stack until it closes.
    prompts.execDialog(window);
}

} // namespace base
