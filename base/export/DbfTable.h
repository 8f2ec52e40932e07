// An exported table as a dBASE III or IV file: one field a column (text as C of its width,
// integers and reals as N with their digits and decimals, flags as L, dates and times as C
// in the stored form), texts in the DOS Russian code page 866, which the header's language
// driver byte and a .cpg file beside the table name.
#pragma once

#include <QString>

namespace base {

class ExportRows;

namespace dbf {

enum class Version { III, IV };

/// Writes the rows (scanned) as the new table `path` ("…/meters.dbf") and `…/meters.cpg`.
/// Empty on success, `replaced` then counting the values written with near forms of signs
/// code page 866 lacks (dos::encode); else why not, and nothing was written. Both levels
/// write the same table: its fields (text, number, flag) and header are alike in III and IV.
QString write(const ExportRows &rows, const QString &path, Version version, int *replaced = nullptr);

} // namespace dbf
} // namespace base
