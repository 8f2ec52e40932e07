// "Печать", "Предварительный просмотр" and "Сохранить в PDF" of the current grid: the row
// selection cleared, the title of the grid's data source and today's date set, then the
// current printer at once, the preview window (from which the grid can be printed, the
// printer chosen, or the grid saved as PDF) or a PDF file. One printer serves the program's
// run, so the printer, paper and orientation chosen stay chosen.
#pragma once

#include <QString>

class QPrinter;

namespace base {

class DBGrid;
class TFExpert;

/// The program's current printer ("Настройка принтера" of the preview chooses it).
QPrinter &sharedPrinter(TFExpert &frame);
/// The grid printed at once on the current printer.
void printGrid(TFExpert &frame, DBGrid &grid);
/// The grid's print preview, from which it can be printed or saved as PDF.
void previewGrid(TFExpert &frame, DBGrid &grid);
/// The grid printed into a PDF file the user chooses.
void saveGridPdf(TFExpert &frame, DBGrid &grid);

/// The chosen name with ".pdf" appended unless it ends in it (in any case).
QString pdfFileName(const QString &chosen);

} // namespace base
