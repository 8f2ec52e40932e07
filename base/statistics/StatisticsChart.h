// The histogram of "Статистика": the errors of the chosen point as bars of counts over their
// bins, and the point's limits as red vertical lines, so the share outside them shows at a
// glance. Draws an ErrorHistogram; knows nothing of the archive.
#pragma once

#include "base/statistics/ErrorHistogram.h"

#include <QChartView>

namespace base::statistics {

class StatisticsChart : public QChartView
{
    Q_OBJECT
public:
    explicit StatisticsChart(QWidget *parent = nullptr);

    /// Draws `histogram` under `title`.
    void showHistogram(const ErrorHistogram &histogram, const QString &title);
    /// Nothing drawn, `title` says why.
    void clearHistogram(const QString &title);
};

} // namespace base::statistics
