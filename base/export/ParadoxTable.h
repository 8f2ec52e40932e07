// An exported table as a Paradox table file of a chosen version, written through pxlib:
// text as Alpha, whole numbers as Short (declared 8 or 16 bits and in its range), Long or
// Number, reals as Number; from 5.x on flags as Logical and dates as Timestamp, before that
// flags as Short 0/1 and dates as Alpha in the stored form (those versions know no such
// types). Texts are in the DOS Russian code page 866, which the header names from 4.x on
// (3.x headers carry no code page). A 3.x or 4.x table has blocks of 1 to 4 KB and rows of
// at most 4000 bytes; a wider row is refused for them.
#pragma once

#include <QString>

namespace base {

class ExportRows;

namespace paradox {

enum class Version { V3, V4, V5, V7 };

/// Writes the rows (scanned) as the new table `path` ("…/meters.db") named `tableName`.
/// Empty on success, `replaced` then counting the values written with near forms of signs
/// code page 866 lacks (dos::encode); else why not, and nothing was written.
QString write(const ExportRows &rows, const QString &path, const QString &tableName, Version version,
              int *replaced = nullptr);

} // namespace paradox
} // namespace base
