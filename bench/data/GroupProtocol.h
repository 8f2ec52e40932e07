// The group protocol of a stand: the report table (one row per step carried out, and per
// position the mean error, its deviation and a verdict) and the header fields, as the
// protocol template refers to them ("TNumber" for the header, "RxMD" for the table).
#pragma once

#include "bench/link/Results.h"
#include "bench/link/TStend.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace bench::protocol {

/// One step of the point list as the protocol shows it.
struct Step
{
    int number = 0;       ///< PNumPoint1, the index into the measurement buffer
    int mode = 0;         ///< PMode; 5 (warm-up) is never reported
    double percentU = 0, percentI = 0;
    double u = 0, i = 0;  ///< V, A
    double km = 1;
    int lc = 0;
    double angle = 0;     ///< degrees
    QString timeM, timeS; ///< PTimeMEnergy, PTimeSEnergy: the time, or "Энергия, кВт*ч" and the energy
    double measureMax = 0, measureMin = 0;
    int countMeasure = 0;
    bool inverseTok = false;
};

/// The rows of stand `stand`'s table: steps carried out (`pointHasData`), warm-up left out,
/// then the conclusion row.
QList<QVariantList> tableRows(const QList<Step> &steps, const ResultsBuffer &results,
                              const std::vector<quint8> &pointHasData, int stand, const TStend &s, int countCH,
                              int sensThreshold);

/// The conclusion row closing a stand's table: per fitted position the meter's overall
/// verdict ("Годен", "Не годен", "Нет данных") and, where it is not fit, why.
QVariantList conclusionRow(const QList<Step> &steps, const ResultsBuffer &results,
                           const std::vector<quint8> &pointHasData, int stand, const TStend &s, int positions,
                           int sensThreshold, int index);

/// The header fields in the order the template is told them: NumProtokol … Imax,
/// Result1..Result6, NumCh1..NumCh<countCH>.
QStringList headerFields(int countCH);

} // namespace bench::protocol
