/*
 * Shows one stand's error curves as a combo box of stands above an error chart, with every value
 * taken from the callbacks in `Source`. `showStand` rebuilds the whole picture: the point list,
 * the meter labels, then each meter's mean error at each point. `readingChanged` redraws just one
 * meter, and `chooseMeter` sets which curve is highlighted. While the panel is hidden, `reload`
 * and `chooseMeter` only record the stand, and `showEvent` reads it in full. `m_positions` and
 * `m_numbers` give the meter and point order of the rows and columns in `m_curves`.
 */
#include "bench/run/RunCurves.h"

#include "charts/ErrorChart.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace bench {

RunCurves::RunCurves(Source source, QWidget *parent) : QWidget(parent), m_source(std::move(source))
{
    setObjectName(QStringLiteral("PCurves"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("Стенд"), this);
    m_stands = new QComboBox(this);
    m_stands->setObjectName(QStringLiteral("CBCurvesStand"));
    m_stands->setAccessibleName(QStringLiteral("Стенд"));
    caption->setBuddy(m_stands);
    top->addWidget(caption);
    top->addWidget(m_stands);
    top->addStretch(1);
    layout->addLayout(top);
    m_chart = new charts::ErrorChart(m_curves, this);
    m_chart->setObjectName(QStringLiteral("ChartCurves"));
    layout->addWidget(m_chart, 1);
    // `activated` fires only on the operator's own choice. Picking a stand by hand resets the
    // chosen position to 0 before the new stand is drawn.
    connect(m_stands, &QComboBox::activated, this, [this](int index) {
        m_chosenPosition = 0;
        showStand(m_stands->itemData(index).toInt());
    });
}

void RunCurves::reload()
{
    const int keep = m_stand;
    m_stands->clear();
    for (const int stand : m_source.stands())
        m_stands->addItem(QStringLiteral("Стенд №%1").arg(stand), stand);
    // `findData` gives -1 when the kept stand is gone, and `max` turns that into the first item.
    // For example, keeping stand 3 against the list {1, 2} selects stand 1. With no stands at all,
    // `m_stand` becomes 0.
    const int at = std::max(0, m_stands->findData(keep));
    m_stands->setCurrentIndex(at);
    m_stand = m_stands->count() > 0 ? m_stands->itemData(at).toInt() : 0;
    // With both lists empty, `readingChanged` finds no meter and `readMeter` loops over nothing
    // until `showStand` fills them again.
    m_positions.clear();
    m_numbers.clear();
    if (isVisible())
        showStand(m_stand);
}

void RunCurves::showEvent(QShowEvent *event)
{
    // Hidden, it followed nothing: read the stand whole now.
    showStand(m_stand);
    QWidget::showEvent(event);
}

void RunCurves::showStand(int stand)
{
    m_stand = stand;
    m_stands->setCurrentIndex(std::max(0, m_stands->findData(stand)));
    // Stand 0 stands for "no stand": it gets no positions, so no curves.
    m_positions = stand > 0 ? m_source.positions(stand) : QList<int>();
    QList<charts::CurvePoint> points;
    m_numbers.clear();
    // `m_numbers[i]` is the source's point number for curve column `i`; `readMeter` passes it back
    // to `mean`.
    for (const auto &[number, point] : m_source.points()) {
        m_numbers << number;
        points << point;
    }
    QStringList meters;
    for (const int p : m_positions)
        meters << QStringLiteral("Сч №%1").arg(p);
    m_curves.reset(points, meters);
    for (int m = 0; m < m_positions.size(); ++m)
        readMeter(m);
    m_chart->setTitle(stand > 0 ? QStringLiteral("Стенд №%1").arg(stand) : QString());
    // `indexOf` gives -1 when the chosen position is not fitted on this stand.
    m_chart->highlight(int(m_positions.indexOf(m_chosenPosition)));
}

void RunCurves::readMeter(int meter)
{
    // `meter` must index `m_positions`, and `m_numbers` must match the points passed to
    // `m_curves.reset`.
    for (int i = 0; i < m_numbers.size(); ++i)
        m_curves.setError(meter, i, m_source.mean(m_stand, m_numbers[i], m_positions[meter]));
}

void RunCurves::readingChanged(int stand, int position)
{
    if (!isVisible() || stand != m_stand)
        return;
    // A position that is not fitted on the shown stand is ignored.
    if (const qsizetype meter = m_positions.indexOf(position); meter >= 0)
        readMeter(int(meter));
}

void RunCurves::chooseMeter(int stand, int position)
{
    m_chosenPosition = position;
    // Hidden, the panel only records the stand; `showEvent` draws it and then highlights the
    // chosen position.
    if (!isVisible()) {
        m_stand = stand;
        return;
    }
    if (stand != m_stand)
        showStand(stand);
    else
        m_chart->highlight(int(m_positions.indexOf(position)));
}

} // namespace bench
