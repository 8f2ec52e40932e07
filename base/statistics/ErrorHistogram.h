// The spread of the errors at one test point as bins of counts, with the point's limits to
// mark on it. Plain data, no widgets: StatisticsChart draws it and the tests check it.
#pragma once

#include <QList>

namespace base::statistics {

struct Bin
{
    double from = 0, to = 0; ///< error, %; a bin holds from ≤ e < to, the last one its upper end too
    int count = 0;
};

struct ErrorHistogram
{
    QList<Bin> bins;                   ///< left to right, of equal width, touching
    double minLimit = 0, maxLimit = 0; ///< where the limits are marked
    int largest = 0;                   ///< the highest count, for the height of the marks
};

/// `binCount` bins over the readings' range widened to take in both limits, so the marks
/// always lie on the chart; a range of no width (one value, limits on it) is widened by
/// half a percent each way.
ErrorHistogram errorHistogram(const QList<double> &errors, double minLimit, double maxLimit, int binCount = 20);

} // namespace base::statistics
