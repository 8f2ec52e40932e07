#include "charts/ChartPage.h"

#include "charts/ErrorChart.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>

namespace charts {

void paintChartPage(QPainter &painter, const QRectF &page, const QStringList &header, ErrorChart &chart)
{
    painter.save();
    // In the page's own units, as the chart below is drawn: the same size on screen, paper and PDF.
    QFont font = painter.font();
    font.setPixelSize(20);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    double y = page.top();
    for (const QString &line : header) {
        painter.drawText(QRectF(page.left(), y, page.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.height() * 1.2;
    }
    painter.restore();
    const QRectF area(page.left(), y + metrics.height() * 0.5, page.width(), page.bottom() - y - metrics.height() * 0.5);
    if (area.height() > 0)
        chart.renderInto(painter, area);
}

QImage chartImage(const QStringList &header, ErrorChart &chart, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintChartPage(painter, QRectF(20, 20, width - 40, height - 40), header, chart);
    return image;
}

bool printChart(QPagedPaintDevice &device, const QStringList &header, ErrorChart &chart)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF page(QPointF(0, 0), QSizeF(device.width(), device.height()));
    // The chart is drawn at the size of a window and scaled onto the page, so that its lines
    // and texts keep the proportions they have on screen.
    const double scale = std::max(1.0, page.width() / 1100.0);
    painter.scale(scale, scale);
    paintChartPage(painter, QRectF(0, 0, page.width() / scale, page.height() / scale), header, chart);
    return painter.end();
}

} // namespace charts
