// Where the printed pages of a report sheet end. A spreadsheet program breaks pages where the
// rows fill them, which may part the rows of one table row copy (a step's mean, deviation and
// verdict); manual row breaks before a copy that would not fit keep each copy on one page.
#pragma once

#include "report/ReportRefs.h"
#include "report/ReportXml.h"

#include <optional>
#include <vector>

namespace reports::pages {

/// Rows printed together: a single row, or the rows of one copy of the table band.
struct Block
{
    int firstRow = 0;
    double height = 0;    ///< points of the sheet
    bool newPage = false; ///< a page break stands before it already
};

/// The rows (of `blocks`, top down) before which a page has to end so that no block is split:
/// a page holds `pageHeight` points, and the pages after the first begin with the repeated
/// title rows of `titleHeight`. A block taller than a page starts a page of its own.
std::vector<int> breaksBefore(const std::vector<Block> &blocks, double pageHeight, double titleHeight);

/// What a sheet's printing depends on beyond its rows, read from the workbook.
struct PrintSetup
{
    std::optional<Area> printArea; ///< the defined print area, if any
    std::optional<Area> titleRows; ///< rows repeated at the top of every page, if any
    double defaultFontSize = 11;   ///< points, the workbook's first font (column widths count its digits)
};

/// Adds manual row breaks to a filled worksheet so that every copy of the row band `band` prints
/// on one page, reckoned from the sheet's paper, orientation, margins, scale or fit to width,
/// row heights and title rows. Nothing changes for a sheet fitted to a number of pages tall
/// (it shrinks instead) or a band of one row (a row never splits).
void keepCopiesTogether(xml::Node &worksheet, const Band &band, const PrintSetup &setup);

/// A sheet fitted to one page wide whose position columns (`positions`, the band of one
/// position's columns with its copies) would print there too small to be read goes across
/// pages instead: at a fixed scale that prints its text at about `ReadablePoints`, each page
/// holding as many whole positions as fit beside the columns before the first position, with a
/// manual column break before each page's first position. Returns those columns, for the caller
/// to print at the left of every page; nothing when the sheet stays one page wide (it prints at
/// `MinFittedScale` or more, as a small stand does), is not fitted so, or has no columns before
/// the positions. Run it before `keepCopiesTogether`, which reckons the page from the scale.
std::optional<Area> spreadAcrossPages(xml::Node &worksheet, const Band &positions, const PrintSetup &setup);

inline constexpr double ReadablePoints = 7;
inline constexpr double MinFittedScale = 0.6;

} // namespace reports::pages
