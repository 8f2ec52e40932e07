// A grid laid out on pages, the one renderer of the printer, the preview and PDF: the grid's
// visible columns in their order, scaled to the page width, under their titles again on every
// page; every row of the list (a long list read to its end as the pages need it), each as
// tall as its texts, every cell painted by the grid's own delegate so that it prints as it
// shows (the archive's errors in their colour, flags as boxes). Each page is headed
// "Страница. N" over a double line; the first holds the title line and the product line
// "TK710" before the grid, the last the date after it.
#pragma once

#include <QString>

#include <functional>

class QPagedPaintDevice;

namespace base {

class DBGrid;

/// What a printout says besides the grid.
struct GridPrintTexts
{
    QString title; ///< the line naming what the grid shows; empty: none
    QString date;  ///< the day's date, after the grid
};

/// Told at the start of each page: the rows printed so far and the rows known so far (a long
/// list may have more still to read). False stops the printout there.
using PrintProgress = std::function<bool(int rowsDone, int rowsKnown, int page)>;

enum class PrintOutcome { Done, Stopped, Failed };

/// Paints `grid` with `texts` on `device`, which must be at printResolution(): the texts are
/// laid out as the screen lays them out. Failed: painting could not start on the device.
PrintOutcome paintGrid(QPagedPaintDevice &device, DBGrid &grid, const GridPrintTexts &texts,
                       const PrintProgress &progress = {});

/// Dots per inch of the printouts' coordinates: the screen's, in which the fonts lay out.
int printResolution();

} // namespace base
