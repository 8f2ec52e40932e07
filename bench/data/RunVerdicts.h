// The verdicts of a run held in memory: each meter's special-test codes and its overall
// verdict from the measurement buffer, for the run window's "Итог" row, the archive writer
// and the controller's group workbook alike. The rule itself is common/Verdict.
#pragma once

#include "bench/link/Results.h"
#include "common/Verdict.h"

#include <QList>
#include <optional>
#include <vector>

namespace bench::judge {

inline constexpr int ErrorPoint = 0, Sensitivity = 1, Creep = 2, RegisterTariff1 = 3, RegisterTariff2 = 4,
                     WarmUp = 5;

/// A step of the run as the verdict needs it.
struct Step
{
    int number = 0; ///< PNumPoint1, the index into the measurement buffer
    int mode = 0;   ///< PMode
    double measureMin = 0, measureMax = 0;
};

/// The step `number` was carried out: it is in the buffer and produced data.
bool carriedOut(int number, const ResultsBuffer &results, const std::vector<quint8> &pointHasData);

/// The meter's mean error at an error point; empty when it gave no reading there.
std::optional<double> mean(const StandResults &r, int position);

/// Stored codes of the special tests from the buffer: sensitivity by the pulses against the
/// threshold option (0 or 1), creep by its pulses (the first is tolerated), the counting
/// device by the operator's verdict in `Sum`.
int sensitivityCode(double count, int threshold);
int creepCode(double count);
int registerCode(double sum);
/// The stored code of a special step's kind (1..4) for one meter.
int specialCode(int mode, const StandResults &r, int position, int threshold);
/// The special test of a step kind 1..4.
verdict::Special specialOf(int mode);

/// The meter at `position` of `stand`, judged over the steps carried out in list order.
verdict::Meter meter(const QList<Step> &steps, const ResultsBuffer &results, const std::vector<quint8> &pointHasData,
                     int stand, int position, int threshold);

} // namespace bench::judge
