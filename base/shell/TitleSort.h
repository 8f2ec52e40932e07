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
/// ASC") shows its marker from the start. A sort the database refuses is shown through
/// `prompts` when given; an editor's refused row has said why already.
void sortByTitleClicks(DBGrid &grid, DataSet &dataSet, const QStringList &sortable = {}, Prompts *prompts = nullptr);

} // namespace base
