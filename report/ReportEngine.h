// The report engine: fills a copy of a template workbook (.xlsx) from one header record and one
// table, the way both programs make their protocols.
//
// In the cells of the template:
// - `{{TNumber.Field}}` is the header's field of that name (any sheet; an unknown field gives an
//   empty text);
// - the defined name `RangeTable` marks the template row(s) of the table; they are repeated once
//   per table row, `{{RxMD.Column}}` giving that row's value; rows below move down, and with them
//   cell references, formulas, merged cells, defined names, conditional formats and page breaks;
// - the optional defined name `RangePositions` marks a block of template column(s) repeated once
//   per bench position before the rows are repeated: inside it `#` in a placeholder becomes the
//   position's number (`{{RxMD.MeasureAverage#}}`, `{{TNumber.NumCh#}}`) and `{{#}}` is the
//   number itself; columns to the right move, merges over the block widen, widths repeat;
// - a cell holding one placeholder and nothing else whose value is a number is written as a
//   number; everything else as text (inline), the cell's style kept.
// Field and column names compare without regard to case. Placeholders of other sources are left
// as they are.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

struct ReportHeader
{
    /// Asked once; then `fieldValue` once for every field, by its index, in list order.
    std::function<QStringList()> fieldList;
    std::function<QVariant(int index)> fieldValue;
};

struct ReportTable
{
    QStringList columns;
    QList<QVariantList> rows; ///< values in the order of `columns`
};

/// Fills a copy of `templatePath` into `outputPath` with `positions` copies of the position
/// block. Empty on success; else a message for the operator naming the template (missing,
/// unreadable, not a workbook, without `RangeTable`, too large for a sheet) or the output that
/// could not be written. The output appears whole or not at all.
QString makeReport(const QString &templatePath, const QString &outputPath, const ReportHeader &header,
                   const ReportTable &table, int positions);
