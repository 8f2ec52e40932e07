#include "base/statistics/StatisticsChart.h"

#include <QAreaSeries>
#include <QChart>
#include <QLineSeries>
#include <QLocale>
#include <QPen>
#include <QValueAxis>

namespace base::statistics {

StatisticsChart::StatisticsChart(QWidget *parent) : QChartView(new QChart, parent)
{
    setObjectName(QStringLiteral("ChartHistogram"));
    setRenderHint(QPainter::Antialiasing);
    // The legend beside the bars, so that the histogram keeps its height.
    chart()->legend()->setAlignment(Qt::AlignRight);
    setMinimumHeight(320);
    clearHistogram(QStringLiteral("Гистограмма погрешностей"));
}

namespace {

/// 1, 2 or 5 times a power of ten: the smallest step that gives at most eight ticks up to
/// `largest`.
int countStep(int largest)
{
    for (int decade = 1;; decade *= 10)
        for (const int m : {1, 2, 5})
            if (largest <= 8 * m * decade)
                return m * decade;
}

} // namespace

void StatisticsChart::clearHistogram(const QString &title)
{
    QChart *c = chart();
    c->removeAllSeries();
    for (QAbstractAxis *axis : c->axes())
        c->removeAxis(axis);
    c->setTitle(title);
    setAccessibleName(title);
}

void StatisticsChart::showHistogram(const ErrorHistogram &h, const QString &title)
{
    clearHistogram(title);
    QChart *c = chart();
    // The bars as one filled outline: up, across and down at each bin's edges.
    auto *outline = new QLineSeries;
    for (const Bin &b : h.bins)
        *outline << QPointF(b.from, 0) << QPointF(b.from, b.count) << QPointF(b.to, b.count) << QPointF(b.to, 0);
    auto *bars = new QAreaSeries(outline);
    bars->setName(QStringLiteral("Число счетчиков"));
    bars->setColor(QColor(120, 160, 210));
    bars->setBorderColor(QColor(60, 90, 140));
    c->addSeries(bars);

    auto *axisX = new QValueAxis;
    axisX->setTitleText(QStringLiteral("Погрешность, %"));
    axisX->setLabelFormat(QStringLiteral("%.2f"));
    axisX->setTickCount(9);
    auto *axisY = new QValueAxis;
    axisY->setTitleText(QStringLiteral("Число счетчиков"));
    axisY->setLabelFormat(QStringLiteral("%d"));
    // Meters are counted whole: ticks on whole numbers, and a step's room above the tallest bar.
    const int step = countStep(h.largest);
    const double top = step * (std::max(0, h.largest) / step + 1);
    axisY->setTickType(QValueAxis::TicksDynamic);
    axisY->setTickAnchor(0);
    axisY->setTickInterval(step);
    axisY->setRange(0, top);
    if (!h.bins.isEmpty())
        axisX->setRange(h.bins.first().from, h.bins.last().to);
    c->addAxis(axisX, Qt::AlignBottom);
    c->addAxis(axisY, Qt::AlignLeft);
    bars->attachAxis(axisX);
    bars->attachAxis(axisY);

    const QLocale locale;
    for (const auto &[value, name] : {std::pair{h.minLimit, QStringLiteral("Нижний предел")},
                                      std::pair{h.maxLimit, QStringLiteral("Верхний предел")}}) {
        auto *mark = new QLineSeries;
        mark->setName(QStringLiteral("%1 %2 %").arg(name, locale.toString(value, 'f', QLocale::FloatingPointShortest)));
        *mark << QPointF(value, 0) << QPointF(value, top);
        QPen pen(Qt::red);
        pen.setWidth(2);
        pen.setStyle(Qt::DashLine);
        mark->setPen(pen);
        c->addSeries(mark);
        mark->attachAxis(axisX);
        mark->attachAxis(axisY);
    }
}

} // namespace base::statistics
