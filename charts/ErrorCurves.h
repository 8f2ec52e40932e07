// The error curves of a group of meters: for each point of the test, in the point list's
// order, its label on the axis ("%I / KM") and its limits of permissible error, and for each
// meter its error at the point (none where it gave no reading). A reading outside the limits
// is marked by the one verdict rule, so the chart marks what every protocol fails.
//
// The run window fills it as the readings arrive; the archive fills it from TResult. The
// model owns no widgets: ErrorChart draws it.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace charts {

/// A point of the test on the chart's axis.
struct CurvePoint
{
    QString label; ///< "10 / 1", "100 / 0.5 L"
    double min = -1;
    double max = 1;
};

/// The label of a point: its current in % of the nominal and its power factor as stored.
QString pointLabel(double percentI, const QString &powerFactor);

class ErrorCurves : public QObject
{
    Q_OBJECT
public:
    explicit ErrorCurves(QObject *parent = nullptr);

    /// A new picture: these points, these meters (their curves' names), no errors yet.
    void reset(const QList<CurvePoint> &points, const QStringList &meters);
    /// The error of `meter` at `point` (indexes into the lists given); an empty one takes a
    /// reading away. Out of range is ignored.
    void setError(int meter, int point, std::optional<double> error);

    const QList<CurvePoint> &points() const { return m_points; }
    const QStringList &meters() const { return m_meters; }
    std::optional<double> error(int meter, int point) const;
    /// The meter's reading at the point is outside its limits (no reading: not marked).
    bool outside(int meter, int point) const;
    /// The meter with any reading outside its limits.
    bool anyOutside(int meter) const;
    /// The smallest and largest value the chart must show: every reading and every limit.
    std::pair<double, double> valueRange() const;

signals:
    /// The points or meters changed: the whole picture is drawn again.
    void reshaped();
    /// One reading changed.
    void errorChanged(int meter, int point);

private:
    QList<CurvePoint> m_points;
    QStringList m_meters;
    QList<QList<std::optional<double>>> m_errors; ///< [meter][point]
};

/// A stored result as the archive holds it (TResult with its meter's number).
struct ResultRow
{
    QString meter;
    int point = 0; ///< PPointNumber
    double percentI = 0;
    QString powerFactor; ///< PKM as stored ("0.5 L")
    std::optional<double> error; ///< PMeasure; empty: no reading
    double min = -1, max = 1;
};

/// `curves` from stored results: the points by their number, each labelled and limited as
/// its first row says; the meters in the order they first come.
void fillFromResults(ErrorCurves &curves, const QList<ResultRow> &rows);

} // namespace charts
