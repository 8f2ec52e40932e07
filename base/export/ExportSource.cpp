#include "base/export/ExportSource.h"

#include "base/grid/DBGrid.h"
#include "base/data/EditDataSet.h"
#include "base/data/ReadDataSet.h"
#include "base/data/TDM.h"

#include <QHash>

namespace base {

namespace {

/// Grids whose window hands over its own statement, by grid.
QHash<const QObject *, ExportSourceProvider> &providers()
{
    static QHash<const QObject *, ExportSourceProvider> map;
    return map;
}

/// The rows of the same parent as the current row: its PSecIndex bound (NULL, and so no
/// rows, when the list is empty).
ExportSource sameParent(const DataSet &ds, const QString &selectPart, const QString &table)
{
    return {selectPart, QStringLiteral(" from %1 where PSecIndex=?").arg(table), {ds.currentValue(QStringLiteral("PSecIndex"))}};
}

} // namespace

void setExportSource(DBGrid &grid, ExportSourceProvider provider)
{
    const bool known = providers().contains(&grid);
    providers().insert(&grid, std::move(provider));
    if (!known)
        QObject::connect(&grid, &QObject::destroyed, [](QObject *gone) { providers().remove(gone); });
}

std::optional<ExportSource> exportSourceOf(const TDM &dm, const DBGrid &grid)
{
    if (const auto it = providers().constFind(&grid); it != providers().cend())
        return *it ? (*it)() : std::nullopt;

    const DataSet *ds = grid.dataSet();
    if (ds == dm.ADOResult)
        return sameParent(*ds, QStringLiteral("Select PPointNumber,PMeasure,PMeasureMax "), QStringLiteral("TResult"));
    // The meters as the archive shows them: stand, position, number and the verdicts.
    if (ds == dm.ADOPosition)
        return sameParent(*ds,
                          QStringLiteral("Select PPositionStend,PPositionCh,PNumber,PSensitivity,PSamochod,PCountDevice,"
                                         "PCountDevice1,PTotal "),
                          QStringLiteral("TPositionCH"));
    if (ds == dm.ADOMeasure)
        return ExportSource{QStringLiteral("select TMeasure.PDate, TTip.PTip, TTip.PIdentificator, TTest.PNameTable "),
                            QStringLiteral(" from TTip, TTest,TMeasure where (TMeasure.PPointerTip = TTip.PIndex)   and "
                                           "(TMeasure.PPointerTest=TTest.PIndex)"),
                            {}};
    if (ds == dm.ADOTip)
        return ExportSource{
            QStringLiteral("Select PTip,PIdentificator,PMaker,PClassT,PReductRate,PUnom,PInom,PPhase,PEnergy,PImax,PCenaDel "),
            QStringLiteral(" from TTip "),
            {}};
    if (ds == dm.ADOTest)
        return ExportSource{
            QStringLiteral("Select PNameTable,PDescription,PSensitivityCB,PSensitivityT,PSensitivityTSec,PSensitivityU,"
                           "PSensitivityI,PSamochodCB,PSamochodT,PSamochodTSec,PSamochodU,PSamochodI,PCountDeviceCB,"
                           "PCountDeviceT,PCountDeviceTSec,PCountDeviceU,PCountDeviceI "),
            QStringLiteral(" from TTest "),
            {}};
    // The points as the test editor shows them, in its column order.
    if (ds == dm.ADOTestPoint)
        return sameParent(*ds,
                          QStringLiteral("Select PNumPoint1,PPersentU,PPersentI,PKM,PLC,PTimeM,PTimeS,PMeasureMax,PMeasureMin,"
                                         "PCountMeasure,PInverseTok,PStopPoint "),
                          QStringLiteral("TTestPoint"));
    return std::nullopt;
}

} // namespace base
