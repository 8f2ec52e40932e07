// What "Экспорт" copies for a grid: a select part and a from part whose concatenation is the
// statement, with the values bound to the '?'s of the from part. The data module's grids
// have theirs here; a window whose grid shows a statement of its own (the query result)
// hands it over with setExportSource.
#pragma once

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace base {

class DBGrid;
class TDM;

struct ExportSource
{
    QString selectPart; ///< "Select PTip,PIdentificator,… " (column list, a blank at the end)
    QString fromPart;   ///< " from TTip ", " from TResult where PSecIndex=?"
    QVariantList values; ///< bound to the '?'s of the from part, in order

    QString statement() const { return selectPart + fromPart; }
    bool operator==(const ExportSource &) const = default;
};

/// The statement behind a grid as its window knows it now; nothing when there is none.
using ExportSourceProvider = std::function<std::optional<ExportSource>()>;

/// `grid` exports what `provider` says (asked each time the user exports). A grid given one
/// no longer uses the data module's source; the provider goes with the grid.
void setExportSource(DBGrid &grid, ExportSourceProvider provider);

/// The source of `grid`: the one handed over for it, else the data module's for the dataset
/// it shows (types, tests, test points of the current test, runs, meters of the current
/// run, results of the current meter). Nothing for any other grid.
std::optional<ExportSource> exportSourceOf(const TDM &dm, const DBGrid &grid);

} // namespace base
