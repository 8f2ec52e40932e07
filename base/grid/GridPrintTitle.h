// The line a printout of a grid carries above it, naming what the grid shows: one text on
// paper and another in the preview for the reference tables, the same for the archive, none
// for the query result (its columns are whatever the query chose).
#pragma once

#include <QString>

namespace base {

class DataSet;
class TDM;

enum class PrintUse { Print, Preview };

/// The title for a grid over `dataSet`; empty for a dataset without one.
QString gridPrintTitle(const TDM &dm, const DataSet *dataSet, PrintUse use);

/// Today's date in the system's short date format, as the printout ends.
QString printDate();

} // namespace base
