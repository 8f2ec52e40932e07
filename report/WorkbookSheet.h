// A table as one worksheet of an .xlsx workbook: a title row, then one row per table row,
// numbers as numbers, dates as dates, flags as TRUE/FALSE, everything else as text. The
// sheet goes into a new workbook or is added to an existing one, whose other sheets, names,
// styles and parts stay as they were. The file is written whole or not at all.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace reports {

struct SheetTable
{
    QStringList titles;
    /// Hands every row, in order, to `put` (values in the order of `titles`: a null value is
    /// an empty cell; bool a TRUE/FALSE cell; QDateTime or QDate a date cell; a number a
    /// number cell; anything else its text). `put` says why the sheet cannot take a row (it
    /// is full); then reading stops and that is returned. Returns an empty text, or why not.
    std::function<QString(const std::function<QString(const QVariantList &row)> &put)> rows;
};

/// The names of the sheets of the workbook at `path`, in order; empty with `error` set when
/// it is not a workbook that can be read.
QStringList sheetNames(const QString &path, QString *error);

/// Why `name` cannot name a sheet; empty when it can.
QString sheetNameProblem(const QString &name);

enum class SheetTarget
{
    AddToWorkbook, ///< a sheet added to the workbook at the path (a new workbook when there is none)
    NewWorkbook,   ///< a workbook of this one sheet, in place of any file at the path
};

/// Writes `table` as the sheet `sheetName`. Empty on success; else why not (the name is
/// taken or not allowed, the file is not a workbook, cannot be read or written, the table
/// does not fit on a sheet), and the file at `path` is as it was.
QString writeSheet(const QString &path, const QString &sheetName, const SheetTable &table, SheetTarget target);

} // namespace reports
