// The error curves of one stand in the run window: a panel under the result grid, shown by
// the button beside "Режим посмотра результатов". It draws the stand's meters at the error
// points of the run as their readings come; while the panel is hidden nothing is drawn or
// gathered, so a run pays nothing for it. A meter chosen in the grid is drawn bold.
#pragma once

#include "charts/ErrorCurves.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QComboBox;

namespace charts {
class ErrorChart;
}

namespace bench {

class RunCurves : public QWidget
{
    Q_OBJECT
public:
    /// What the panel reads from the run.
    struct Source
    {
        std::function<QList<int>()> stands;                ///< the present stands, in grid order
        std::function<QList<int>(int stand)> positions;    ///< the stand's fitted positions
        /// The run's error points: their number (the buffer's index), label and limits.
        std::function<QList<std::pair<int, charts::CurvePoint>>()> points;
        /// A meter's mean error at a point; empty without a reading.
        std::function<std::optional<double>(int stand, int number, int position)> mean;
    };

    explicit RunCurves(Source source, QWidget *parent = nullptr);

    /// The stands, points or meters changed (a new run or layout): drawn again when shown.
    void reload();
    /// A reading of the meter came in or was cleared.
    void readingChanged(int stand, int position);
    /// The meter chosen in the grid: its stand shown, its curve bold.
    void chooseMeter(int stand, int position);

    int shownStand() const { return m_stand; }
    charts::ErrorCurves &curves() { return m_curves; }
    charts::ErrorChart &chart() { return *m_chart; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showStand(int stand);
    void readMeter(int meter);

    Source m_source;
    QComboBox *m_stands;
    charts::ErrorCurves m_curves;
    charts::ErrorChart *m_chart;
    int m_stand = 0;
    QList<int> m_positions; ///< the meters drawn, by their position
    QList<int> m_numbers;   ///< the points drawn, by their number
    int m_chosenPosition = 0;
};

} // namespace bench
