#include "base/shell/GridPrint.h"

#include "base/shell/BaseStart.h"
#include "base/grid/DBGrid.h"
#include "base/grid/GridPages.h"
#include "base/grid/GridPrintTitle.h"
#include "base/grid/PrintPreview.h"
#include "base/grid/SaveDialog.h"
#include "base/shell/TFExpert.h"
#include "common/Prompts.h"
#include "common/SafeFile.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressDialog>

#include <algorithm>
#include <functional>

namespace base {

namespace {

/// The main window's grid printer: one printer for the program's run.
class GridPrinter : public QObject
{
    Q_OBJECT
public:
    explicit GridPrinter(QObject *parent) : QObject(parent), printer(QPrinter::ScreenResolution)
    {
        setObjectName(QStringLiteral("GridPrinter"));
        printer.setColorMode(QPrinter::Color);
        printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    }
    QPrinter printer;
};

} // namespace

QPrinter &sharedPrinter(TFExpert &frame)
{
    auto *holder = frame.findChild<GridPrinter *>(QString(), Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new GridPrinter(&frame);
    return holder->printer;
}

namespace {

/// The progress of a long printout over `parent`, with "Отмена" to stop it. It shows only
/// when the pages take a while.
class ProgressWindow
{
public:
    explicit ProgressWindow(QWidget *parent) : m_dialog(QString(), QStringLiteral("Отмена"), 0, 1, parent)
    {
        m_dialog.setObjectName(QStringLiteral("PrintProgress"));
        m_dialog.setWindowTitle(BaseTitle);
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(500);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
    }
    /// `stopped`: a further way to stop, asked on every page.
    PrintProgress callback(std::function<bool()> stopped = {})
    {
        return [this, stopped](int done, int known, int page) {
            // A long list tells how many rows it holds only once it is read to its end.
            m_dialog.setLabelText(QStringLiteral("Страница %1, строк напечатано: %2").arg(page).arg(done));
            m_dialog.setMaximum(std::max(known, 1));
            m_dialog.setValue(std::min(done, known));
            return !m_dialog.wasCanceled() && !(stopped && stopped());
        };
    }

private:
    QProgressDialog m_dialog;
};

/// What "Печать", the preview and PDF do first, in this order: the selection cleared for
/// good, the title of the grid's data source and today's date.
GridPrintTexts prepare(TFExpert &frame, DBGrid &grid, PrintUse use)
{
    grid.clearRowSelection();
    return {frame.dm() ? gridPrintTitle(*frame.dm(), grid.dataSet(), use) : QString(), printDate()};
}

/// The grid on `printer` (the real one or the preview's); a printer that cannot start or
/// gives up half-way is named, as nothing else would say that nothing was printed.
void printOn(TFExpert &frame, QPrinter &printer, DBGrid &grid, const GridPrintTexts &texts, QWidget *over,
             std::function<bool()> stopped = {})
{
    printer.setResolution(printResolution());
    ProgressWindow progress(over);
    if (paintGrid(printer, grid, texts, progress.callback(std::move(stopped))) != PrintOutcome::Failed)
        return;
    QString why;
    if (printer.outputFormat() == QPrinter::NativeFormat)
        why = QStringLiteral("Печать на принтере \"%1\" не выполнена.").arg(printer.printerName());
    else if (printer.outputFileName().isEmpty())
        why = QStringLiteral("Печать невозможна: нет принтера.");
    else
        why = QStringLiteral("Файл %1 не записан.").arg(QDir::toNativeSeparators(printer.outputFileName()));
    frame.prompts().error(BaseTitle, why);
}

/// The PDF file the user chooses, ".pdf" appended; empty when none was chosen or an existing
/// file is not to be replaced.
QString choosePdfFile(TFExpert &frame, QWidget *over)
{
    QFileDialog dialog(over, QStringLiteral("Сохранить в PDF"));
    prepareSaveDialog(dialog, QStringLiteral("SavePdfDialog"), {QStringLiteral("Документ PDF (*.pdf)")});
    if (!frame.prompts().execDialog(dialog))
        return {};
    const QString chosen = chosenFile(dialog);
    if (chosen.isEmpty())
        return {};
    const QString path = pdfFileName(chosen);
    return mayReplace(frame.prompts(), path) ? path : QString();
}

/// The grid as the PDF file `path` on `paper`. The file appears whole or not at all: a file
/// it replaces stays as it was when the printout is stopped or fails (a full disk included).
void writePdfFile(TFExpert &frame, DBGrid &grid, const GridPrintTexts &texts, const QString &path,
                  const QPageLayout &paper, QWidget *over)
{
    files::SafeFile file(path);
    if (!file.open()) {
        frame.prompts().error(BaseTitle, file.error());
        return;
    }
    PrintOutcome outcome;
    {
        QPdfWriter writer(&file.device());
        writer.setResolution(printResolution());
        writer.setPageLayout(paper);
        writer.setTitle(texts.title);
        writer.setCreator(BaseTitle);
        ProgressWindow progress(over);
        outcome = paintGrid(writer, grid, texts, progress.callback());
    }
    if (outcome != PrintOutcome::Done) {
        const QString failure = file.writeError();
        file.cancel();
        if (outcome == PrintOutcome::Failed)
            frame.prompts().error(BaseTitle, !failure.isEmpty() ? failure
                                                                : QStringLiteral("Файл %1 не записан.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (!file.commit())
        frame.prompts().error(BaseTitle, file.error());
}

/// The grid as a PDF file the user chooses, on the printer's paper.
void writePdf(TFExpert &frame, DBGrid &grid, const GridPrintTexts &texts, QWidget *over)
{
    const QString path = choosePdfFile(frame, over);
    if (!path.isEmpty())
        writePdfFile(frame, grid, texts, path, sharedPrinter(frame).pageLayout(), over);
}

} // namespace

QString pdfFileName(const QString &chosen)
{
    return chosen.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".pdf");
}

void printGrid(TFExpert &frame, DBGrid &grid)
{
    // At once on the current printer: the one "Настройка принтера" of the preview chose.
    const GridPrintTexts texts = prepare(frame, grid, PrintUse::Print);
    QPrinter &printer = sharedPrinter(frame);
    // A printer that prints into a file writes it as every file is written, whole or not at all.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        writePdfFile(frame, grid, texts, printer.outputFileName(), printer.pageLayout(), &frame);
    else
        printOn(frame, printer, grid, texts, &frame);
}

void previewGrid(TFExpert &frame, DBGrid &grid)
{
    const GridPrintTexts texts = prepare(frame, grid, PrintUse::Preview);
    QPrinter &printer = sharedPrinter(frame);
    printer.setResolution(printResolution());
    PrintPreview dialog(printer, frame.prompts(), &frame);
    // The pages are laid out again whenever the preview asks (zoom aside: paper, orientation)
    // and once more for the printer when printed from there, with the same title.
    QObject::connect(&dialog, &PrintPreview::paintRequested, &dialog, [&](QPrinter *target) {
        dialog.setLayingOut(true);
        printOn(frame, *target, grid, texts, &dialog, [&dialog] { return dialog.stopRequested(); });
        dialog.setLayingOut(false);
    });
    QObject::connect(dialog.savePdfAction(), &QAction::triggered, &dialog, [&] { writePdf(frame, grid, texts, &dialog); });
    frame.prompts().execDialog(dialog);
}

void saveGridPdf(TFExpert &frame, DBGrid &grid)
{
    const GridPrintTexts texts = prepare(frame, grid, PrintUse::Print);
    writePdf(frame, grid, texts, &frame);
}

} // namespace base

#include "GridPrint.moc"
