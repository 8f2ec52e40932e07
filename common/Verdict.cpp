/*
 * Judges error values and special-test codes and folds them into one meter's overall verdict. The
 * free functions round an error to three decimals and compare it with its limits, or tell whether
 * a stored code is a failure. Meter collects what it is fed as failure flags, one per category in
 * a fixed order, plus a separate flag for a register that was not judged. total() and reason()
 * only read those flags, so the points can come in any order and nothing is ever cleared.
 */
#include "common/Verdict.h"

#include "common/UTools.h"

namespace verdict {

double rounded(double error)
{
    return UTools::RoundHalfEven(error, 3);
}

bool withinLimits(double error, double min, double max)
{
    // The limits are the stored ones, so they are compared as they stand; the value is
    // judged as it is stored and printed.
    const double value = rounded(error);
    // Both ends are inclusive, and the rounded value is compared: an error of 0.5004 rounds to
    // 0.500 and passes a max of 0.5.
    return min <= value && value <= max;
}

QString totalText(Total total)
{
    switch (total) {
    case Total::NoData: return QStringLiteral("Нет данных");
    case Total::Fit: return QStringLiteral("Годен");
    case Total::NotFit: return QStringLiteral("Не годен");
    }
    // Every enumerator returns above; this empty text is reached only by a value outside the enum.
    return {};
}

bool specialFailed(Special test, int code)
{
    // Only the failing code of each test counts. NotRun (0) and the passing codes give false, so a
    // test that was not run never fails the meter.
    switch (test) {
    case Special::Sensitivity: return code == code::NotRegistered;
    case Special::Creep: return code == code::Creeps;
    case Special::Register1:
    case Special::Register2: return code == code::RegisterNotFit;
    }
    return false;
}

bool pointPasses(std::optional<double> mean, double min, double max)
{
    return mean && withinLimits(*mean, min, max);
}

bool Meter::errorPoint(std::optional<double> mean, double min, double max)
{
    if (pointPasses(mean, min, max))
        return true;
    // The category depends on whether there was a reading: an empty mean marks NoReading, and a
    // mean outside its limits marks OutsideLimits.
    m_failed[mean ? OutsideLimits : NoReading] = true;
    return false;
}

void Meter::special(Special test, int code, bool carriedOut)
{
    if (specialFailed(test, code)) {
        switch (test) {
        case Special::Sensitivity: m_failed[Sensitivity] = true; break;
        case Special::Creep: m_failed[Creep] = true; break;
        // Register1 and Register2 both land on the single Register flag.
        default: m_failed[Register] = true; break;
        }
        return;
    }
    const bool isRegister = test == Special::Register1 || test == Special::Register2;
    // NotRun and RegisterNotJudged are both 0, so only carriedOut tells a register that was never
    // run from one run without the operator's verdict.
    if (isRegister && carriedOut && code == code::RegisterNotJudged)
        m_unjudged = true;
}

Total Meter::total() const
{
    // Any failure outranks the unjudged state.
    for (const bool failed : m_failed)
        if (failed)
            return Total::NotFit;
    return m_unjudged ? Total::NoData : Total::Fit;
}

QString Meter::reason() const
{
    // Short enough for a protocol's verdict cell.
    static const QString words[Failures] = {QStringLiteral("погрешн."), NoReadingText, QStringLiteral("чувствит."),
                                            QStringLiteral("самоход"), QStringLiteral("с/у")};
    // words is indexed by Failure, so its order sets the priority: a meter that failed both creep
    // and the register reports "самоход".
    for (int f = 0; f < Failures; ++f)
        if (m_failed[f])
            return words[f];
    return m_unjudged ? QStringLiteral("нет оценки") : QString();
}

} // namespace verdict
