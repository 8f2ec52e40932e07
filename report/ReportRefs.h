// Cell references of a worksheet and how they move when the report repeats a band of template
// rows (one copy per table row) or of template columns (one copy per bench position).
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace reports {

inline constexpr int MaxRows = 1048576, MaxColumns = 16384;

/// A cell, a whole row (col 0) or a whole column (row 0), with its '$' marks.
struct CellRef
{
    int row = 0, col = 0;
    bool rowAbsolute = false, colAbsolute = false;
    bool operator==(const CellRef &) const = default;
};

/// "A1" or "$B$12"; nothing for anything else or beyond the sheet.
std::optional<CellRef> parseCell(QStringView text);
QString columnName(int col);
QString cellText(const CellRef &ref);

/// A rectangle of cells, both corners included.
struct Area
{
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
    bool operator==(const Area &) const = default;
};

/// "A1:C3" or "B2"; nothing for anything else.
std::optional<Area> parseArea(QStringView text);
QString areaText(const Area &area);

/// A band of template rows or columns, [first, last], repeated `copies` times in place; what
/// lies beyond it moves by the rows or columns it gained (or lost, for no copy at all).
struct Band
{
    enum class Axis { Rows, Columns };
    enum class Role { Single, Start, End };

    Axis axis = Axis::Rows;
    int first = 0, last = 0, copies = 1;

    int size() const { return last - first + 1; }
    int growth() const { return (copies - 1) * size(); }
    int limit() const { return axis == Axis::Rows ? MaxRows : MaxColumns; }

    /// Where row or column `index` ends up. `copy` is the copy the referring cell belongs to, or
    /// -1 for a reference from outside the band: then a single row in the band means the first
    /// copy, a range that starts in it starts at the first copy and one that ends in it ends at
    /// the last copy, so a total below the table covers every table row. Nothing when the row
    /// or column is gone (no copies) or beyond the sheet.
    std::optional<int> map(int index, Role role, int copy) const;

    /// An area seen from outside the band: one copy per band copy when it lies inside the band
    /// (merged cells of a template row), else stretched or moved; empty when it is gone.
    QList<Area> mapArea(const Area &area) const;
    /// The same for an area that must stay one piece (a hyperlink, a filter): the first copy.
    std::optional<Area> mapAreaOnce(const Area &area) const;
    /// An area of a cell in copy `copy` of the band.
    std::optional<Area> mapAreaInCopy(const Area &area, int copy) const;
};

/// A reference found in a formula: a cell (`last` empty) or a range of cells, rows or columns.
struct FormulaRef
{
    QString sheet;        ///< the sheet named before '!', empty for the formula's own sheet
    bool external = false; ///< a reference into another workbook ("[1]Sheet!A1")
    CellRef first;
    std::optional<CellRef> last;
    bool operator==(const FormulaRef &) const = default;
};

/// Rewrites every reference of a formula (strings, function names, defined names, error values
/// and structured references are left as they are). `change` gives the moved reference, or
/// nothing for one that is gone, written "#REF!" as a spreadsheet program does. A reference
/// that does not move keeps its own text, letter case included.
QString rewriteFormula(const QString &formula,
                       const std::function<std::optional<FormulaRef>(const FormulaRef &)> &change);

/// A formula of sheet `ownSheet` after the band of sheet `bandSheet` was repeated; `copy` as in
/// Band::map for a formula in a cell of the band. Sheet names compare without regard to case.
QString moveFormula(const QString &formula, const QString &ownSheet, const QString &bandSheet, const Band &band,
                    int copy);

/// A shared formula as the cell `rows` down and `cols` right of its master cell reads it: the
/// relative references moved, the absolute ones kept.
QString offsetFormula(const QString &formula, int rows, int cols);

/// A defined name's reference as one sheet and area ("'Протокол'!$A$12:$P$14", "Лист1!$3:$5");
/// nothing for a name that is not a single area.
struct SheetArea
{
    QString sheet;
    Area area;
};
std::optional<SheetArea> parseSheetArea(const QString &formula);

} // namespace reports
