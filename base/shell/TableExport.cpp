/*
 * Carries out the two file commands on a grid: copying the table behind it into a database or
 * workbook file, and saving the grid as a document. Each shows a save dialog set up by
 * prepareSaveDialog and maps the chosen name filter to a target or format. It returns silently on
 * a cancel, an empty file name or a filter that maps to nothing. The write runs under a scoped
 * wait cursor, and any failure text it returns is shown as an error.
 */
#include "base/shell/TableExport.h"

#include "base/shell/BaseStart.h"
#include "base/export/ExportSource.h"
#include "base/export/ExportTargets.h"
#include "base/export/GridDocument.h"
#include "base/export/SFTable.h"
#include "base/grid/SaveDialog.h"
#include "base/data/TDM.h"
#include "base/shell/TFExpert.h"
#include "common/Prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace base {

namespace {

/// The hour-glass while a long table is written.
struct BusyCursor
{
    // Each object sets one override cursor and its destructor restores it, so the cursor comes
    // back as soon as the enclosing block ends.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void exportTable(TFExpert &frame, DBGrid &grid)
{
    if (!frame.dm())
        return;
    // Without a source from exportSourceOf, the command ends before any dialog is shown.
    const std::optional<ExportSource> source = exportSourceOf(*frame.dm(), grid);
    if (!source)
        return;
    QFileDialog dialog(&frame, QStringLiteral("Экспорт"));
    prepareSaveDialog(dialog, QStringLiteral("SaveDialog1"), exportFilters());
    if (!frame.prompts().execDialog(dialog))
        return;
    const QString chosen = chosenFile(dialog);
    const std::optional<ExportTarget> target = exportTargetOfFilter(dialog.selectedNameFilter());
    if (chosen.isEmpty() || !target)
        return;
    const QString file = exportFile(*target, chosen);

    QString tableName;
    // Targets that hold tables are read first so the panel can list their tables; a read error
    // stops the export before anything is written.
    if (targetHoldsTables(*target)) {
        QString error;
        const QStringList tables = existingTables(*target, file, &error);
        if (!error.isEmpty()) {
            frame.prompts().error(BaseTitle, QStringLiteral("Экспорт не выполнен: %1").arg(error));
            return;
        }
        SFTable panel(&frame);
        const QString label = *target == ExportTarget::Database ? QStringLiteral("Таблицы базы \"%1\"")
                                                                : QStringLiteral("Таблицы книги \"%1\"");
        panel.prepare(label.arg(QFileInfo(file).fileName()), tables);
        if (!frame.prompts().execDialog(panel))
            return;
        tableName = panel.tableName();
    }
    QString failure;
    // Filled by exportTo with the number of values whose characters were substituted; it stays 0
    // when there were none.
    int replaced = 0;
    {
        // The wait cursor covers only the write, so the message that follows shows with the normal
        // cursor.
        BusyCursor busy;
        failure = exportTo(frame.dm()->database(), *source, *target, file, tableName, &replaced);
    }
    if (!failure.isEmpty())
        frame.prompts().error(BaseTitle, QStringLiteral("Экспорт не выполнен: %1").arg(failure));
    else if (replaced > 0) // the table differs from the grid: said once, for the whole table
        frame.prompts().information(BaseTitle,
                                    QStringLiteral("Экспорт выполнен. Значений с заменёнными знаками: %1 (знаки, которых нет "
                                                   "в кодировке DOS 866, записаны ближайшими: «» как \"\", — как -, … как ...)")
                                        .arg(replaced));
}

void saveGridAs(TFExpert &frame, DBGrid &grid)
{
    QFileDialog dialog(&frame, QStringLiteral("Сохранить как"));
    prepareSaveDialog(dialog, QStringLiteral("SDTable"), saveAsFilters());
    if (!frame.prompts().execDialog(dialog))
        return;
    const QString chosen = chosenFile(dialog);
    const std::optional<SaveAsFormat> format = saveAsFormatOfFilter(dialog.selectedNameFilter());
    if (chosen.isEmpty() || !format)
        return;
    // Asked here rather than in the dialog: the extension may name another file than the one
    // the dialog saw.
    const QString path = saveAsFile(*format, chosen);
    if (!mayReplace(frame.prompts(), path))
        return;
    QString failure;
    {
        BusyCursor busy;
        // The empty string means success; anything else is the reason shown to the user.
        failure = saveGrid(grid, *format, path);
    }
    if (!failure.isEmpty())
        frame.prompts().error(BaseTitle, QStringLiteral("Таблица не сохранена: %1").arg(failure));
}

} // namespace base
