/*
 * Moves test points between ADOTestPoint and the buffer RxCopy, whose field names decide which
 * columns go across. copyPoints posts the pending point and then refills the buffer. pastePoints
 * posts, finds the highest number in use and then inserts and posts one row per buffered point.
 */
#include "base/editors/PointClipboard.h"

#include "base/editors/TestRules.h"
#include "base/grid/DBGrid.h"
#include "base/data/EditDataSet.h"
#include "base/data/MemoryTable.h"
#include "base/data/TDM.h"

#include <QVariantMap>

#include <algorithm>

namespace base {

namespace {

void copyRow(TDM &dm, int row)
{
    QVariantMap values;
    for (const QString &field : dm.RxCopy->fieldNames())
        values.insert(field, dm.ADOTestPoint->value(row, field));
    dm.RxCopy->append(values);
}

} // namespace

bool copyPoints(TDM &dm, const DBGrid &points)
{
    // On refusal the buffer is not cleared, so the earlier copy stays for pasting.
    if (!dm.ADOTestPoint->post())
        return false;
    dm.RxCopy->clear();
    switch (points.selection()) {
    case DBGrid::Selection::Rows:
        for (int row : points.selectedRows())
            copyRow(dm, row);
        break;
    case DBGrid::Selection::All:
        for (int row = 0; row < dm.ADOTestPoint->rowCount(); ++row)
            copyRow(dm, row);
        break;
    case DBGrid::Selection::None:
        break;
    }
    return true;
}

int pastePoints(TDM &dm)
{
    EditDataSet &test = *dm.ADOTest;
    EditDataSet &points = *dm.ADOTestPoint;
    // No buffer, no current test or a refused pending point means nothing is inserted.
    if (dm.RxCopy->isEmpty() || test.currentRow() < 0 || !points.post())
        return 0;
    qlonglong n = 0;
    // Example: special numbers 3 and 5 and points up to 4 give n = 5, so pasted points get 6, 7
    // and so on.
    for (const SpecialTest &s : {Sensitivity, Creep, Register1, Register2})
        n = std::max(n, test.currentValue(QLatin1String(s.number)).toLongLong());
    for (int row = 0; row < points.rowCount(); ++row)
        n = std::max(n, points.value(row, QStringLiteral("PNumPoint1")).toLongLong());

    int pasted = 0;
    for (int row = 0; row < dm.RxCopy->rowCount(); ++row) {
        // A new test is written before its first point; refused, the paste ends.
        if (!points.insert())
            break;
        // The number is set before the buffered fields, which do not include PNumPoint1.
        points.setValue(QStringLiteral("PNumPoint1"), ++n);
        for (const QString &field : dm.RxCopy->fieldNames())
            points.setValue(field, dm.RxCopy->value(row, field));
        if (!points.post())
            break;
        ++pasted;
    }
    return pasted;
}

} // namespace base
