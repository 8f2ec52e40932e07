// Sorting a list by a click on a column title. The database sorts (the list is read again in
// the new order, the current row kept where it can be). Each title keeps its own marker: a
// click on a title without one or with "descending" sorts ascending, a click on one with
// "ascending" sorts descending; the header shows the marker of the title clicked last.
#pragma once

#include <QStringList>

class Prompts;

namespace base {

class DataSet;
class DBGrid;

/// Makes `grid`'s titles sort `dataSet`; with `sortable` only those fields' titles do (the
/// archive's runs: date, type, designation, test). A sort the dataset already has ("PTip
/// ASC") shows its marker from the start. A list the database cannot read in the new order
/// is told through `prompts`; a refused row or a failed write has been told already.
void sortByTitleClicks(DBGrid &grid, DataSet &dataSet, Prompts &prompts, const QStringList &sortable = {});

} // namespace base
