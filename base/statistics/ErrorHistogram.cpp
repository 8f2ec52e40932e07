#include "base/statistics/ErrorHistogram.h"

#include <algorithm>
#include <cmath>

namespace base::statistics {

ErrorHistogram errorHistogram(const QList<double> &errors, double minLimit, double maxLimit, int binCount)
{
    ErrorHistogram h;
    h.minLimit = minLimit;
    h.maxLimit = maxLimit;
    binCount = std::max(binCount, 1);
    double low = std::min(minLimit, maxLimit), high = std::max(minLimit, maxLimit);
    for (const double e : errors) {
        low = std::min(low, e);
        high = std::max(high, e);
    }
    if (high - low < 1e-9) {
        low -= 0.5;
        high += 0.5;
    }
    const double width = (high - low) / binCount;
    for (int i = 0; i < binCount; ++i)
        h.bins << Bin{low + i * width, i + 1 == binCount ? high : low + (i + 1) * width, 0};
    for (const double e : errors) {
        // The upper end of the range belongs to the last bin.
        int i = std::clamp(int(std::floor((e - low) / width)), 0, binCount - 1);
        // The division may land a value on an edge in the bin beside the one its edges say.
        if (i + 1 < binCount && e >= h.bins[i + 1].from)
            ++i;
        else if (i > 0 && e < h.bins[i].from)
            --i;
        h.largest = std::max(h.largest, ++h.bins[i].count);
    }
    return h;
}

} // namespace base::statistics
