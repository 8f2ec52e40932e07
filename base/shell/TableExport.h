// "Экспорт" and "Сохранить как" of the current grid: the table behind the grid copied into
// another database file, or the grid's selected rows written as a document. Both ask for the
// file in a save dialog; cancelling anywhere writes nothing, and a failure is shown with the
// engine's or the library's words and leaves no file half-written.
#pragma once

namespace base {

class DBGrid;
class TFExpert;

/// "Экспорт": the current grid's table into a database file the user chooses.
void exportTable(TFExpert &frame, DBGrid &grid);
/// "Сохранить как": the grid's columns and selected rows into a document the user chooses.
void saveGridAs(TFExpert &frame, DBGrid &grid);

} // namespace base
