// "Печать" and "Предварительный просмотр" of the current grid.
#pragma once

namespace base {

class DBGrid;
class TFExpert;

/// The grid printed on the printer the user chooses.
void printGrid(TFExpert &frame, DBGrid &grid);
/// The grid's print preview, from which it can be printed or saved as PDF.
void previewGrid(TFExpert &frame, DBGrid &grid);

} // namespace base
