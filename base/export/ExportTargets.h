// The files "Экспорт" writes a table into, by the filter chosen in its save dialog: the
// program's own database format (a new or existing SQLite file, the table named by the user
// and filled by the database engine itself), dBASE III and IV, Paradox 3.x to 7.x (the
// table is the file, named after it) and a sheet of a new or existing .xlsx workbook (named
// by the user). exportTo works without any dialog, for the export and for measurements.
#pragma once

#include "base/export/ExportSource.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace base {

enum class ExportTarget { Database, DBase3, DBase4, Paradox3, Paradox4, Paradox5, Paradox7, Workbook };

/// The save dialog's filters, one a target, in the order of ExportTarget.
QStringList exportFilters();
/// The target of a filter text of exportFilters().
std::optional<ExportTarget> exportTargetOfFilter(const QString &filter);

/// The target holds tables of its own, and the user names the new one (database, workbook);
/// a dBASE or Paradox table is its file.
bool targetHoldsTables(ExportTarget target);

/// The file written for the name chosen in the dialog: a database or workbook named without
/// an extension gets ".db" / ".xlsx" ("types" → "types.db"); a dBASE or Paradox table is the
/// file of that name in the chosen folder with the format's extension ("D:/x/tip" →
/// "D:/x/tip.dbf").
QString exportFile(ExportTarget target, const QString &chosen);

/// The tables in the target file, in order (none when the file does not exist yet); empty
/// with `error` set when the file cannot be read as the target's format.
QStringList existingTables(ExportTarget target, const QString &file, QString *error);

/// Copies the rows of `source`, read through `db`, into `file` as the new table
/// `tableName` (database, workbook; surrounding blanks dropped) or as the table named after
/// the file (dBASE, Paradox; `tableName` unused). Empty on success, `replaced` then
/// counting the values of a dBASE or Paradox table written with near forms of signs their
/// code page lacks («» as "", — as -); else the engine's or the library's words, and the
/// target is as it was: a table that exists or a name that is not allowed is refused, a
/// new file appears only complete.
QString exportTo(const QSqlDatabase &db, const ExportSource &source, ExportTarget target, const QString &file,
                 const QString &tableName, int *replaced = nullptr);

} // namespace base
