// Copying test points into the data module's buffer RxCopy and pasting them into a test.
// The buffer holds what a point measures (U, I, power factor, load, times, limits, count,
// reverse current), never its numbers: a pasted point gets the next free numbers of the
// test it goes to. The buffer lives as long as the program and is emptied only by the
// next copy, so one copy can be pasted into several tests.
#pragma once

namespace base {

class DBGrid;
class TDM;

/// Empties RxCopy, then copies the points picked in `points` (a grid over ADOTestPoint): the
/// rows picked one by one in the order they were picked, or all points of the test; with
/// no row picked the buffer stays empty. A point being typed is posted first (false, and
/// nothing copied, when its rules refuse it).
bool copyPoints(TDM &dm, const DBGrid &points);

/// Appends each buffered point to the current test with the point numbers n + 1, n + 2 …,
/// where n is the largest of 0, the test's special-test numbers (run or not) and its point
/// numbers; each is posted under the point rules. A point they refuse stays pending with
/// the rules' message and ends the paste; the points pasted before it stay. Returns the
/// number of points written.
int pastePoints(TDM &dm);

} // namespace base
