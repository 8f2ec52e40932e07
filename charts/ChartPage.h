// A chart on a page with the run's header above it: what is printed, and what the PNG and
// PDF files hold.
#pragma once

#include <QStringList>

class QPagedPaintDevice;
class QPainter;
class QImage;
class QRectF;

namespace charts {

class ErrorChart;

/// The header lines and the chart below them, within `page` of `painter`.
void paintChartPage(QPainter &painter, const QRectF &page, const QStringList &header, ErrorChart &chart);
/// The page as a picture of `width` × `height` pixels on white.
QImage chartImage(const QStringList &header, ErrorChart &chart, int width = 1600, int height = 1000);
/// The page on `device` (a printer or a PDF writer), landscape as set up by the caller.
/// False when the device cannot be painted on.
bool printChart(QPagedPaintDevice &device, const QStringList &header, ErrorChart &chart);

} // namespace charts
