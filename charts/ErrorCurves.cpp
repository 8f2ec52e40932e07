/*
 * Keeps the errors as a grid indexed [meter][point] that reset sizes and setError fills. setError
 * emits errorChanged only on a real change. fillFromResults builds the points and meters from
 * stored rows, resets, then sets each row's error.
 */
#include "charts/ErrorCurves.h"

#include "common/Verdict.h"

#include <algorithm>
#include <map>

namespace charts {

QString pointLabel(double percentI, const QString &powerFactor)
{
    return QStringLiteral("%1 / %2").arg(QString::number(percentI, 'g', 6), powerFactor.trimmed());
}

ErrorCurves::ErrorCurves(QObject *parent) : QObject(parent) {}

void ErrorCurves::reset(const QList<CurvePoint> &points, const QStringList &meters)
{
    m_points = points;
    m_meters = meters;
    // Every meter gets one empty slot per point, so any in-range pair can be read right after a
    // reset.
    m_errors = QList<QList<std::optional<double>>>(meters.size(), QList<std::optional<double>>(points.size()));
    emit reshaped();
}

void ErrorCurves::setError(int meter, int point, std::optional<double> error)
{
    if (meter < 0 || meter >= m_errors.size() || point < 0 || point >= m_points.size())
        return;
    if (m_errors[meter][point] == error)
        return;
    m_errors[meter][point] = error;
    emit errorChanged(meter, point);
}

std::optional<double> ErrorCurves::error(int meter, int point) const
{
    if (meter < 0 || meter >= m_errors.size() || point < 0 || point >= m_points.size())
        return std::nullopt;
    return m_errors[meter][point];
}

bool ErrorCurves::outside(int meter, int point) const
{
    const std::optional<double> e = error(meter, point);
    // error() gives nullopt for any index out of range, so the short-circuit stops m_points[point]
    // from being read with a bad index.
    return e && !verdict::pointPasses(e, m_points[point].min, m_points[point].max);
}

bool ErrorCurves::anyOutside(int meter) const
{
    for (int p = 0; p < m_points.size(); ++p)
        if (outside(meter, p))
            return true;
    return false;
}

std::pair<double, double> ErrorCurves::valueRange() const
{
    // Starting at zero keeps zero inside the range: limits -1..1 with readings 0.3 and 2.5 give
    // {-1, 2.5}.
    double low = 0, high = 0;
    for (const CurvePoint &p : m_points) {
        low = std::min({low, p.min, p.max});
        high = std::max({high, p.min, p.max});
    }
    for (const auto &curve : m_errors)
        for (const std::optional<double> &e : curve)
            if (e) {
                low = std::min(low, *e);
                high = std::max(high, *e);
            }
    return {low, high};
}

void fillFromResults(ErrorCurves &curves, const QList<ResultRow> &rows)
{
    std::map<int, CurvePoint> byNumber;
    QStringList meters;
    for (const ResultRow &r : rows) {
        // try_emplace keeps the first row's label and limits for each point number, and the map
        // sorts points by number.
        byNumber.try_emplace(r.point, CurvePoint{pointLabel(r.percentI, r.powerFactor), r.min, r.max});
        if (!meters.contains(r.meter))
            meters << r.meter;
    }
    QList<CurvePoint> points;
    QList<int> numbers;
    for (const auto &[number, point] : byNumber) {
        numbers << number;
        points << point;
    }
    curves.reset(points, meters);
    // Both indexes are found because the lists came from these rows; a later row for the same
    // meter and point overwrites an earlier one.
    for (const ResultRow &r : rows)
        curves.setError(int(meters.indexOf(r.meter)), int(numbers.indexOf(r.point)), r.error);
}

} // namespace charts
