// What the report engine does to one worksheet: its cells made ready for filling, a band of
// rows or columns repeated with everything that refers to the cells beyond it, and the
// placeholders of each cell replaced by their values.
#pragma once

#include "report/ReportRefs.h"
#include "report/ReportXml.h"

#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace reports {

struct Worksheet
{
    QString name;     ///< as the workbook names it; references compare it without regard to case
    QString part;     ///< "xl/worksheets/sheet1.xml"
    xml::Node document;

    xml::Node &root() { return *xml::root(document); }
};

/// The value of the placeholder {{source.field}}, or nothing for a source the report does not
/// fill (the placeholder stays as it is).
using PlaceholderValue = std::function<std::optional<QVariant>(const QString &source, const QString &field)>;

namespace sheet {

/// Every row and cell gets its position written out (`r` may be left out by a writer).
void numberCells(xml::Node &worksheet);

/// Cells whose text holds a placeholder become inline strings holding a copy of that text
/// (shared strings stay shared for every other cell); a placeholder split over rich text runs
/// makes the cell's text one plain run.
void inlinePlaceholders(xml::Node &worksheet, const std::vector<xml::Node> &sharedStrings);

/// Shared formulas become one formula per cell, so each can move on its own.
void unshareFormulas(xml::Node &worksheet);

/// The largest row or column in use (cells and merged cells).
int extent(xml::Node &worksheet, Band::Axis axis);

/// Repeats the band in place on its own sheet: cells and their formulas, merged cells, column
/// widths, conditional formats, validations, ignored-error ranges, page breaks. `onCopy` is
/// called for every cell put into copy k (0-based).
void repeatBand(Worksheet &sheet, const Band &band, const std::function<void(xml::Node &cell, int copy)> &onCopy);

/// Another sheet's formulas that refer to the band's sheet, moved with it.
void moveReferences(Worksheet &sheet, const QString &bandSheet, const Band &band);

/// In a cell of position copy `number`: '#' inside a placeholder becomes the number, and the
/// placeholder {{#}} the number itself.
void numberPlaceholders(xml::Node &cell, int number);

/// Replaces the placeholders of a cell. One placeholder alone whose value is a number makes a
/// number cell; a text that comes out empty leaves the cell blank with its style.
void fillCell(xml::Node &cell, const PlaceholderValue &value);

/// The sheet's `dimension` set to the cells it now has.
void updateDimension(xml::Node &worksheet);

} // namespace sheet
} // namespace reports
