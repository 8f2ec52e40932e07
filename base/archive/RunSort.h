// The runs of the archive sorted by a click on a column title: date, type, designation or
// test. The database sorts, over the whole archive (an index serves the date); the list is
// read again from its first rows. A click on a title without a marker or with "descending"
// sorts ascending, on one with "ascending" descending; the header shows the marker of the
// title clicked last.
#pragma once

class Prompts;

namespace base {

class DBGrid;
class ReadDataSet;

/// Makes the titles of `grid` (the runs) sort `runs`; a sort the database refuses is shown
/// through `prompts`.
void sortRunsByTitleClicks(DBGrid &grid, ReadDataSet &runs, Prompts &prompts);

} // namespace base
