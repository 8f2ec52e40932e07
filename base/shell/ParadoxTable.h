// An exported table as a Paradox table file of a chosen version, written through pxlib:
// text as Alpha, whole numbers as Short (declared 8 or 16 bits and in its range), Long or
// Number, reals as Number; from 5.x on flags as Logical and dates as Timestamp, before that
// flags as Short 0/1 and dates as Alpha in the stored form (those versions know no such
// types). Texts are in the DOS Russian code page 866, which the header names from 4.x on
// (3.x headers carry no code page).
#pragma once

#include <QString>

namespace base {

class ExportRows;

namespace paradox {

enum class Version { V3, V4, V5, V7 };

/// Writes the rows (scanned) as the new table `path` ("…/meters.db") named `tableName`.
/// Empty on success; else why not, and nothing was written.
QString write(const ExportRows &rows, const QString &path, const QString &tableName, Version version);

} // namespace paradox
} // namespace base
