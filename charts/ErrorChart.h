// The error curves drawn: the points of the test along the axis, each point's limits as a
// band, one curve per meter and the readings outside the limits marked in red. It follows
// its ErrorCurves as readings come; while hidden it only notes that it is behind and draws
// again when shown, so a run pays nothing for a chart nobody looks at.
#pragma once

#include "charts/ErrorCurves.h"

#include <QChartView>
#include <QList>

class QLineSeries;
class QScatterSeries;
class QPainter;

namespace charts {

class ErrorChart : public QChartView
{
    Q_OBJECT
public:
    explicit ErrorChart(ErrorCurves &curves, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    /// The meter's curve drawn bold and the others faint; -1: all alike.
    void highlight(int meter);
    int highlighted() const { return m_highlighted; }
    /// The chart drawn into `area` of `painter` (printing, PNG, PDF); brought up to date first.
    void renderInto(QPainter &painter, const QRectF &area);

    /// Mostly for the tests: the series drawn now.
    const QList<QLineSeries *> &curveSeries() const { return m_curves; }
    QScatterSeries *outsideMarks() const { return m_outside; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void drawCurve(int meter);
    void drawMarks();
    void restyle();
    void readingChanged(int meter, int point);

    ErrorCurves &m_model;
    QList<QLineSeries *> m_curves;
    QScatterSeries *m_outside = nullptr;
    int m_highlighted = -1;
    bool m_behind = true; ///< the model changed while the chart was hidden
};

} // namespace charts
