// The figures of "Статистика": over the runs of a date range, one meter type and one test,
// per test point how many meters gave a reading and how their errors spread and fit the
// limits, and how many meters came out "Годен" overall. Each table is one grouped statement
// the engine answers (the SQLite file and the PostgreSQL server alike), so only a row a
// point comes to the program, however long the archive. Widget-free: the window and the
// benchmark call it as they are.
#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace base::statistics {

/// What the user chose: whole days from `from` to `to`, both included.
struct Choice
{
    QDate from, to;
    QVariant tip;  ///< TTip.PIndex
    QVariant test; ///< TTest.PIndex
};

/// Why a choice cannot be counted ("Дата «с» позже даты «по»…"); empty when it can.
QString choiceProblem(const Choice &choice);

/// One test point over the chosen runs. Errors in %, as stored (three decimals).
struct PointFigures
{
    int point = 0;        ///< TResult.PPointNumber
    double percentI = 0;  ///< %I of the point
    QString km;           ///< power factor as stored ("0.5 L")
    qint64 count = 0;     ///< meters with a reading at the point
    std::optional<double> mean, deviation, min, max; ///< deviation: sample (n-1), none for n < 2
    qint64 within = 0;    ///< readings within their limits by the verdict rule
    double minLimit = 0, maxLimit = 0; ///< the widest limits the runs had at the point
    /// Share of the readings within their limits, %; none without readings.
    std::optional<double> yield() const;
};

/// The overall verdicts (TPositionCH.PTotal) of the meters of the chosen runs.
struct TotalFigures
{
    qint64 fit = 0;     ///< "Годен"
    qint64 notFit = 0;  ///< "Не годен"
    qint64 noData = 0;  ///< without a verdict (0 or empty)
    /// Share of "Годен" among the meters with a verdict, %; none when no meter has one.
    std::optional<double> yield() const;
};

/// The sample standard deviation from the sums of n values and of their squares; none for
/// n < 2. A spread that rounding makes a hair below zero is zero.
std::optional<double> sampleDeviation(qint64 n, double sum, double sumOfSquares);

/// Per point, in the order of the point numbers. Empty string or the engine's words in `error`.
QList<PointFigures> pointFigures(const QSqlDatabase &db, const Choice &choice, QString *error);
/// The meters' overall verdicts.
TotalFigures totalFigures(const QSqlDatabase &db, const Choice &choice, QString *error);
/// The readings at `point`, for its histogram.
QList<double> pointErrors(const QSqlDatabase &db, const Choice &choice, int point, QString *error);

} // namespace base::statistics
