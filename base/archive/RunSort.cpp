#include "base/archive/RunSort.h"

#include "base/shell/BaseStart.h"
#include "base/shell/DBGrid.h"
#include "base/shell/ReadDataSet.h"
#include "common/Prompts.h"

#include <QHash>
#include <QHeaderView>

#include <memory>

namespace base {

namespace {

/// The columns a click sorts by; the others of the list are not shown.
const QStringList SortFields{QStringLiteral("PDate"), QStringLiteral("PTip"), QStringLiteral("PIdentificator"),
                             QStringLiteral("PNameTable")};

struct Markers
{
    QHash<QString, Qt::SortOrder> byField;
    QString shown; ///< the field whose marker the header shows
};

void showMarker(QHeaderView &header, const ReadDataSet &runs, const Markers &markers)
{
    // The header flips its marker on a click by itself; it shows ours.
    const int column = runs.fieldIndex(markers.shown);
    header.setSortIndicatorShown(column >= 0);
    if (column >= 0)
        header.setSortIndicator(column, markers.byField.value(markers.shown));
}

} // namespace

void sortRunsByTitleClicks(DBGrid &grid, ReadDataSet &runs, Prompts &prompts)
{
    auto markers = std::make_shared<Markers>();
    QHeaderView &header = *grid.horizontalHeader();
    showMarker(header, runs, *markers);
    QObject::connect(&header, &QHeaderView::sectionClicked, &grid, [&header, &runs, &prompts, markers](int column) {
        const QString field = runs.fieldNames().value(column);
        if (!SortFields.contains(field, Qt::CaseInsensitive)) {
            showMarker(header, runs, *markers);
            return;
        }
        const bool descending = markers->byField.value(field, Qt::DescendingOrder) == Qt::AscendingOrder;
        if (runs.setSort(field + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")))) {
            markers->byField.insert(field, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            markers->shown = field;
        } else if (!runs.errorText().isEmpty()) {
            prompts.error(BaseTitle, runs.errorText());
        }
        showMarker(header, runs, *markers);
    });
}

} // namespace base
