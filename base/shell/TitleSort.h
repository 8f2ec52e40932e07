// Sorting an editor's list by a click on a column title. The database sorts (the list is
// read again in the new order, the current row kept). Each title keeps its own marker: a
// click on a title without one or with "descending" sorts ascending, a click on one with
// "ascending" sorts descending; the header shows the marker of the title clicked last.
#pragma once

namespace base {

class DBGrid;
class EditDataSet;

/// Makes `grid`'s titles sort `dataSet`. A sort the dataset already has ("PTip ASC") shows
/// its marker from the start.
void sortByTitleClicks(DBGrid &grid, EditDataSet &dataSet);

} // namespace base
