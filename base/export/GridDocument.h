// "Сохранить как": what a grid shows — its visible columns under their titles, in their
// order, and the rows of its selection (all rows after "Выделить все"; the current row when
// none is selected) — written as a document: text, CSV, HTML and RTF with the texts the grid
// shows (coded values as their texts, numbers in the regional format), or an .xlsx workbook
// with numbers as numbers, dates as dates and flags as TRUE/FALSE.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace base {

class DBGrid;

enum class SaveAsFormat { Text, Csv, Html, Rtf, Workbook };

/// The save dialog's filters, one a format, in the order of SaveAsFormat.
QStringList saveAsFilters();
std::optional<SaveAsFormat> saveAsFormatOfFilter(const QString &filter);

/// The chosen name with the format's extension appended unless it already ends in it (in
/// any case): "report.TXT" stays, "report" becomes "report.txt", "report.csv" with the text
/// format "report.csv.txt".
QString saveAsFile(SaveAsFormat format, const QString &chosen);

/// Writes the grid's document to `path`, in place of any file there. Empty on success; else
/// why not, and a file that was there is as it was.
QString saveGrid(DBGrid &grid, SaveAsFormat format, const QString &path);

} // namespace base
