// The verdict on a meter, in one place: how an error value is judged against its limits,
// what a special test's stored code means, and how the points of a meter make its overall
// verdict (TPositionCH.PTotal). The run window, the archive writer, the controller's group
// workbook, the archive browser and both protocols of the database program all judge
// through this, so one meter reads the same on every screen and in every file.
#pragma once

#include <QString>
#include <optional>

namespace verdict {

/// An error value as it is judged and stored: three decimals, ties to even.
double rounded(double error);
/// The error, rounded, lies within its limits of permissible error; a value on a limit is
/// within them.
bool withinLimits(double error, double min, double max);

/// TPositionCH.PTotal.
enum class Total { NoData = 0, Fit = 1, NotFit = 2 };
/// "Нет данных", "Годен", "Не годен".
QString totalText(Total total);

/// The special tests a meter's archive row records.
enum class Special { Sensitivity, Creep, Register1, Register2 };

/// Stored codes of the special tests (0 in every column: the test was not run).
namespace code {
inline constexpr int NotRun = 0;
/// Sensitivity: the meter registered (pass), or did not (fail).
inline constexpr int Registered = 1, NotRegistered = 2;
/// Creep: the meter ran without current (fail), or did not (pass).
inline constexpr int Creeps = 1, NoCreep = 2;
/// Counting device: the operator's verdict; a step carried out without one keeps 0.
inline constexpr int RegisterNotJudged = 0, RegisterFit = 1, RegisterNotFit = 2;
} // namespace code

/// An error point's verdict: a mean (empty: no reading, a failure) within its limits.
bool pointPasses(std::optional<double> mean, double min, double max);

/// The stored code of `test` means the meter failed it.
bool specialFailed(Special test, int code);

/// The judgement of one meter, fed with its points in any order.
class Meter
{
public:
    /// An error point that was carried out; `mean` empty when the meter gave no reading
    /// there (it fails the point: no pass without a measurement). True when the point passed.
    bool errorPoint(std::optional<double> mean, double min, double max);
    /// A special test with its stored code. A counting device that was carried out without
    /// the operator's verdict (`code` 0, `carriedOut`) leaves the meter without a verdict
    /// unless something else failed it.
    void special(Special test, int code, bool carriedOut = true);

    Total total() const;
    /// Why the meter is not "Годен", the first that applies of: "погрешн." (an error
    /// outside its limits), "нет данных" (a point without a reading), "чувствит."
    /// (sensitivity), "самоход" (creep), "с/у" (the register), and without a failure "нет
    /// оценки" (a register not judged). Empty when fit.
    QString reason() const;

private:
    enum Failure { OutsideLimits, NoReading, Sensitivity, Creep, Register, Failures };
    bool m_failed[Failures] = {};
    bool m_unjudged = false;
};

/// The run window's and the workbooks' word for a meter without a reading at an error point.
inline const QString NoReadingText = QStringLiteral("нет данных");

} // namespace verdict
