/*
 * Draws the curves model as a Qt chart: a category axis of the model's points, a value axis of
 * errors, a green tolerance band from each point's limits, one line series per meter and a red
 * scatter of readings outside tolerance. The model's reshaped signal rebuilds everything, while
 * errorChanged redraws only one meter's curve and the marks. While the view is hidden, both only
 * set m_behind, and the rebuild waits for showEvent or renderInto. Highlighting restyles the
 * existing curves without rebuilding them.
 */
#include "charts/ErrorChart.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

namespace charts {

namespace {

/// Half the width of a point's band along the axis.
constexpr double BandHalfWidth = 0.35;
/// Beyond this many meters the legend would hide the chart.
constexpr int LegendMeters = 12;

QColor curveColour(int meter)
{
    // Hues step by 47 degrees: meter 0 gets 0 and meter 8 gets 376 mod 360 = 16. Since 47 and 360
    // share no factor, the first 360 meters all get different hues.
    return QColor::fromHsv((meter * 47) % 360, 200, 180);
}

} // namespace

ErrorChart::ErrorChart(ErrorCurves &curves, QWidget *parent) : QChartView(new QChart, parent), m_model(curves)
{
    setRenderHint(QPainter::Antialiasing);
    chart()->setAnimationOptions(QChart::NoAnimation);
    chart()->legend()->setAlignment(Qt::AlignRight);
    setAccessibleName(QStringLiteral("Кривые погрешности"));
    connect(&curves, &ErrorCurves::reshaped, this, [this] {
        if (isVisible())
            rebuild();
        else
            m_behind = true;
    });
    connect(&curves, &ErrorCurves::errorChanged, this, &ErrorChart::readingChanged);
}

void ErrorChart::setTitle(const QString &title)
{
    chart()->setTitle(title);
}

void ErrorChart::showEvent(QShowEvent *event)
{
    if (m_behind)
        rebuild();
    QChartView::showEvent(event);
}

// The point argument is unused, because the meter's whole curve is replaced.
void ErrorChart::readingChanged(int meter, int)
{
    if (!isVisible() || m_behind) {
        m_behind = true;
        return;
    }
    drawCurve(meter);
    drawMarks();
}

void ErrorChart::rebuild()
{
    m_behind = false;
    QChart *c = chart();
    c->removeAllSeries();
    // removeAxis only detaches the axis, so it is deleted here.
    for (QAbstractAxis *axis : c->axes())
        c->removeAxis(axis), delete axis;
    m_curves.clear();

    const QList<CurvePoint> &points = m_model.points();
    auto *x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    x->setStartValue(-0.5); // each point's category is centred on it
    // Category i ends at i + 0.5. With three points, the labels sit centred over 0, 1 and 2 and
    // the range is −0.5 to 2.5; with no points it is −0.5 to 0.5.
    for (int i = 0; i < points.size(); ++i)
        x->append(points[i].label, i + 0.5);
    x->setRange(-0.5, std::max<qsizetype>(points.size(), 1) - 0.5);
    x->setTitleText(QStringLiteral("Точка: % Iном / коэффициент мощности"));
    auto *y = new QValueAxis;
    const auto [low, high] = m_model.valueRange();
    // At least 0.1 on either side. For example, errors from −0.3 to 0.5 give 0.064, which is
    // raised to 0.1, so the range is −0.4 to 0.6 before nice numbers.
    const double margin = std::max(0.1, (high - low) * 0.08);
    y->setRange(low - margin, high + margin);
    y->applyNiceNumbers();
    y->setTitleText(QStringLiteral("Погрешность, %"));
    y->setLabelFormat(QStringLiteral("%.2f"));
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);

    // The limits: a band over each point, stepping where the limits change.
    auto *upper = new QLineSeries;
    auto *lower = new QLineSeries;
    for (int i = 0; i < points.size(); ++i) {
        // Two x values per point, 0.35 on either side, so the band is flat over each point and
        // slopes across the gap to the next point's limits.
        for (const double at : {i - BandHalfWidth, i + BandHalfWidth}) {
            upper->append(at, points[i].max);
            lower->append(at, points[i].min);
        }
    }
    auto *band = new QAreaSeries(upper, lower);
    band->setName(QStringLiteral("Допуск"));
    band->setBrush(QColor(120, 200, 120, 60));
    band->setPen(QPen(QColor(60, 140, 60), 1));
    c->addSeries(band);
    band->attachAxis(x);
    band->attachAxis(y);

    const QStringList &meters = m_model.meters();
    for (int m = 0; m < meters.size(); ++m) {
        auto *curve = new QLineSeries;
        curve->setName(meters[m]);
        curve->setPointsVisible(true);
        c->addSeries(curve);
        curve->attachAxis(x);
        curve->attachAxis(y);
        m_curves << curve;
        drawCurve(m);
    }
    m_outside = new QScatterSeries;
    m_outside->setName(QStringLiteral("Вне допуска"));
    m_outside->setColor(Qt::red);
    m_outside->setBorderColor(Qt::darkRed);
    m_outside->setMarkerSize(11);
    c->addSeries(m_outside);
    m_outside->attachAxis(x);
    m_outside->attachAxis(y);
    drawMarks();

    c->legend()->setVisible(meters.size() <= LegendMeters);
    restyle();
}

void ErrorChart::drawCurve(int meter)
{
    if (meter < 0 || meter >= m_curves.size())
        return;
    QList<QPointF> at;
    for (int p = 0; p < m_model.points().size(); ++p)
        if (const std::optional<double> e = m_model.error(meter, p))
            at << QPointF(p, *e);
    m_curves[meter]->replace(at);
    // A reading may leave the range drawn so far.
    if (auto *y = qobject_cast<QValueAxis *>(chart()->axes(Qt::Vertical).value(0))) {
        const auto [low, high] = m_model.valueRange();
        // The range only grows here; a spread that shrinks keeps the wider range until the next
        // rebuild.
        if (low < y->min() || high > y->max()) {
            const double margin = std::max(0.1, (high - low) * 0.08);
            y->setRange(low - margin, high + margin);
            y->applyNiceNumbers();
        }
    }
}

void ErrorChart::drawMarks()
{
    // Null until the first rebuild.
    if (!m_outside)
        return;
    QList<QPointF> at;
    for (int m = 0; m < m_model.meters().size(); ++m)
        for (int p = 0; p < m_model.points().size(); ++p)
            if (m_model.outside(m, p))
                at << QPointF(p, *m_model.error(m, p));
    m_outside->replace(at);
}

void ErrorChart::highlight(int meter)
{
    m_highlighted = meter;
    restyle();
}

void ErrorChart::restyle()
{
    for (int m = 0; m < m_curves.size(); ++m) {
        QColor colour = curveColour(m);
        int width = 2;
        // A negative m_highlighted means no highlight, and every curve is drawn at width 2 in full
        // colour. Otherwise the chosen curve gets width 4 and the rest width 1 at alpha 70.
        if (m_highlighted >= 0 && m != m_highlighted) {
            colour.setAlpha(70);
            width = 1;
        } else if (m == m_highlighted) {
            width = 4;
        }
        QPen pen(colour, width);
        m_curves[m]->setPen(pen);
        m_curves[m]->setColor(colour);
    }
}

void ErrorChart::renderInto(QPainter &painter, const QRectF &area)
{
    if (m_behind)
        rebuild();
    // Drawn at the size of the area, so that printed text keeps its proportions.
    const QSizeF shown = size();
    // The view is resized to the area only for this render and set back to its former size
    // afterwards.
    resize(area.size().toSize());
    chart()->resize(area.size());
    scene()->setSceneRect(QRectF(QPointF(0, 0), area.size()));
    scene()->render(&painter, area, QRectF(QPointF(0, 0), area.size()));
    resize(shown.toSize());
}

} // namespace charts
