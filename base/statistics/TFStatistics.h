// "Статистика": over the runs of a period, one meter type and one test, a table of the test
// points (readings, mean, standard deviation, least and largest error, share within the
// limits), the overall verdicts of the meters, and the histogram of the errors at the point
// picked in the table with its limits marked. The table is a grid like the others: "Таблица"
// saves, exports and prints it. Nothing is counted until "Рассчитать" is pressed; a choice
// that cannot be counted is told and leaves what shows as it was.
#pragma once

#include "base/export/ExportSource.h"
#include "base/grid/ExpertChild.h"
#include "base/statistics/ErrorHistogram.h"
#include "base/statistics/StatisticsQuery.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace base {

class DBGrid;
class MemoryTable;
class TDM;

namespace statistics {
class StatisticsChart;
}

class TFStatistics : public ExpertChild
{
    Q_OBJECT
public:
    TFStatistics(ChildHost &frame, TDM &dm);

    /// Reads the types and tests again for the choice, keeping what was chosen while it exists.
    void fillChoices();
    /// "Рассчитать": the figures of the chosen period, type and test. False, with a message
    /// and nothing changed, when the choice is not sound, the archive holds no such run or the
    /// database refuses.
    bool BCalculateClick();

    /// The figures shown, per point in the table's order.
    const QList<statistics::PointFigures> &points() const { return m_points; }
    const statistics::TotalFigures &total() const { return m_total; }
    /// The histogram of the point in the table's current row (empty bins when none).
    const statistics::ErrorHistogram &histogram() const { return m_histogram; }

    QDateEdit *DateFrom, *DateTo;
    QComboBox *CBTip, *CBTest;
    QPushButton *BCalculate;
    QLabel *LTotal;
    DBGrid *DBStatistics;
    MemoryTable *RxStatistics; ///< the table shown, a row a point
    statistics::StatisticsChart *ChartHistogram;

private:
    statistics::Choice currentChoice() const;
    void showPoints();
    void showHistogram(int row);
    std::optional<ExportSource> exportSource() const;

    TDM &m_dm;
    statistics::Choice m_shown; ///< the choice the figures are of
    QList<statistics::PointFigures> m_points;
    statistics::TotalFigures m_total;
    statistics::ErrorHistogram m_histogram;
};

} // namespace base
