/*
 * Turns the measurement buffer into verdict codes for one position of one stand. carriedOut
 * filters the steps, while mean and the three code functions turn raw Mean, Count and Sum values
 * into codes. meter feeds each carried-out step, in list order, to a verdict::Meter.
 */
#include "bench/data/RunVerdicts.h"

namespace bench::judge {

bool carriedOut(int number, const ResultsBuffer &results, const std::vector<quint8> &pointHasData)
{
    // Both buffers are checked before pointHasData is read, and a negative number fails the first
    // test.
    return number >= 0 && std::size_t(number) < pointHasData.size() && std::size_t(number) < results.size() &&
           pointHasData[std::size_t(number)] != 0;
}

std::optional<double> mean(const StandResults &r, int position)
{
    const double m = r.Mean[std::size_t(position)];
    // NoValue is a stored marker for a missing reading, so it is compared exactly.
    if (m == NoValue)
        return std::nullopt;
    return m;
}

int sensitivityCode(double count, int threshold)
{
    // Threshold 0 needs one pulse, and threshold 1 needs two.
    return count >= threshold + 1 ? verdict::code::Registered : verdict::code::NotRegistered;
}

int creepCode(double count)
{
    return count >= 2 ? verdict::code::Creeps : verdict::code::NoCreep;
}

int registerCode(double sum)
{
    if (sum == RegisterNotJudged)
        return verdict::code::RegisterNotJudged;
    return sum == RegisterFit ? verdict::code::RegisterFit : verdict::code::RegisterNotFit;
}

verdict::Special specialOf(int mode)
{
    switch (mode) {
    case Sensitivity: return verdict::Special::Sensitivity;
    case Creep: return verdict::Special::Creep;
    case RegisterTariff2: return verdict::Special::Register2;
    // RegisterTariff1 and every mode outside 1..4 map to Register1. The callers shown pass only
    // 1..4.
    default: return verdict::Special::Register1;
    }
}

int specialCode(int mode, const StandResults &r, int position, int threshold)
{
    const std::size_t p = std::size_t(position);
    switch (mode) {
    case Sensitivity: return sensitivityCode(r.Count[p], threshold);
    case Creep: return creepCode(r.Count[p]);
    case RegisterTariff1:
    case RegisterTariff2: return registerCode(r.Sum[p]);
    default: return verdict::code::NotRun;
    }
}

verdict::Meter meter(const QList<Step> &steps, const ResultsBuffer &results, const std::vector<quint8> &pointHasData,
                     int stand, int position, int threshold)
{
    verdict::Meter m;
    for (const Step &step : steps) {
        if (!carriedOut(step.number, results, pointHasData))
            continue;
        const StandResults &r = results[std::size_t(step.number)][std::size_t(stand)];
        if (step.mode == ErrorPoint)
            m.errorPoint(mean(r, position), step.measureMin, step.measureMax);
        else if (step.mode >= Sensitivity && step.mode <= RegisterTariff2)
            m.special(specialOf(step.mode), specialCode(step.mode, r, position, threshold));
    }
    return m;
}

} // namespace bench::judge
