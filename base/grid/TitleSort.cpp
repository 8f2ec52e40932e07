#include "base/grid/TitleSort.h"

#include "base/data/Caption.h"
#include "base/grid/DBGrid.h"
#include "base/data/DataSet.h"
#include "common/Prompts.h"

#include <QHash>
#include <QHeaderView>

#include <memory>

namespace base {

namespace {

struct Markers
{
    QHash<int, Qt::SortOrder> byColumn;
    int shown = -1; ///< the column whose marker the header shows

    void show(QHeaderView &header) const
    {
        // The header flips its marker on a click by itself; it shows ours.
        if (shown < 0) {
            header.setSortIndicatorShown(false);
            return;
        }
        header.setSortIndicator(shown, byColumn.value(shown));
        header.setSortIndicatorShown(true);
    }
};

} // namespace

void sortByTitleClicks(DBGrid &grid, DataSet &dataSet, Prompts &prompts, const QStringList &sortable)
{
    auto markers = std::make_shared<Markers>();
    // "PTip ASC": the marker of the sort it came with.
    const QStringList first = dataSet.sort().split(QLatin1Char(',')).value(0).simplified().split(QLatin1Char(' '));
    if (const int column = dataSet.fieldIndex(first.value(0)); column >= 0) {
        const bool descending = first.value(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        markers->byColumn.insert(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        markers->shown = column;
    }
    QHeaderView &header = *grid.horizontalHeader();
    markers->show(header);
    QObject::connect(&header, &QHeaderView::sectionClicked, &grid, [&header, &dataSet, sortable, &prompts, markers](int column) {
        const QString field = dataSet.fieldNames().value(column);
        if (field.isEmpty() || (!sortable.isEmpty() && !sortable.contains(field, Qt::CaseInsensitive))) {
            markers->show(header);
            return;
        }
        const bool descending = markers->byColumn.value(column, Qt::DescendingOrder) == Qt::AscendingOrder;
        // A row that cannot be posted keeps the old order, and its marker.
        if (dataSet.setSort(field + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")))) {
            markers->byColumn.insert(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            markers->shown = column;
        } else if (!dataSet.isOpen() && !dataSet.errorText().isEmpty()) {
            // The list could not be read again (and is closed): nothing else says so. A
            // failure to write the row first left it open and has been told.
            prompts.error(BaseTitle, dataSet.errorText());
        }
        markers->show(header);
    });
}

} // namespace base
