// The two result grids and the measurement buffer of a run: their layouts for the
// present stands and the point list, and the resets at the start of a run and of a point.
#include "bench/run/TFTest.h"

#include "bench/data/RunVerdicts.h"
#include "bench/data/TDM.h"
#include "bench/run/KorColorStringGrid.h"
#include "bench/shell/TFMain.h"
#include "common/UTools.h"

#include <algorithm>

namespace bench {

namespace {

// The PMode value of a warm-up step in the point list.
constexpr int WarmUpKind = 5;
constexpr int HeaderColumnWidth = 100;
// Header of GridView's last row, which holds each meter's overall verdict.
const QString ConclusionHeader = QStringLiteral("Итог");
/// A meter that gave no reading at an error point that was carried out.
const QString NoReading = QStringLiteral("нет");

int roundToInt(double x)
{
    // Rounds half to even, so 2.5 gives 2 and 3.5 gives 4.
    return int(UTools::RoundHalfEven(x, 0));
}

/// Row header of a step in GridView: number, kind letter, " ", %U/%I/power factor.
QString pointHeader(const TableDataSet &buf, int row)
{
    // Indexed by PMode 0 to 4. A warm-up (5) or any other kind gets no letter.
    static const char *const Letters[] = {"п", "ч", "с", "с/у1", "с/у2"};
    const int kind = buf.value(row, QStringLiteral("PMode")).toInt();
    const QString letter = kind >= 0 && kind < 5 ? QString::fromUtf8(Letters[kind]) : QString();
    QString factor = fieldText(buf.value(row, QStringLiteral("PKM")));
    switch (buf.value(row, QStringLiteral("PLC")).toInt()) {
    case UTools::LoadL: factor += QLatin1Char('L'); break;
    case UTools::LoadC: factor += QLatin1Char('C'); break;
    default: break;
    }
    return fieldText(buf.value(row, QStringLiteral("PNumPoint1"))) + letter + QLatin1Char(' ') +
           fieldText(buf.value(row, QStringLiteral("PPersentU"))) + QLatin1Char('/') +
           fieldText(buf.value(row, QStringLiteral("PPersentI"))) + QLatin1Char('/') + factor;
}

} // namespace

void TFTest::LayoutTestGrid()
{
    // At least one position column is always laid out, which also keeps the width division away
    // from zero.
    const int positions = std::max(m_main.countCH(), 1);
    const int stands = presentStands();
    // With more than 9 positions each column gets a fixed 70 px. Otherwise the screen width less
    // 120 is shared out: 1024 px over 6 positions gives 904/6 = 150.67, rounded to 151.
    const int width = positions > 9 ? 70 : roundToInt(double(ScreenWidth - 120) / positions);
    TKorColorStringGrid &g = *GridTest;
    g.setColCount(positions + 1);
    g.setRowCount(stands + 1);
    g.setFixedCols(1);
    // A header row is made fixed only when a stand row exists below it.
    g.setFixedRows(stands >= 1 ? 1 : 0);
    g.setColumnWidth(0, HeaderColumnWidth);
    for (int c = 1; c <= positions; ++c) {
        g.CellProps(c, 0).setCellText(QStringLiteral("Сч №%1").arg(c));
        g.setColumnWidth(c, width);
    }
    g.CellProps(0, 0).setCellText(QString());
    for (int r = 1; r <= stands; ++r) {
        g.CellProps(0, r).setCellText(QStringLiteral("Стенд №%1").arg(RowStand[std::size_t(r)]));
        for (int c = 1; c <= positions; ++c)
            g.CellProps(c, r).setCellText(QString());
    }
    // The curves are reloaded after the layout so they match the new grid.
    Curves->reload();
}

void TFTest::LayoutViewGrid()
{
    const int positions = std::max(m_main.countCH(), 1);
    const int stands = presentStands();
    const TableDataSet &buf = *m_dm.ADOTestBuf;
    // Each present stand gets countCH columns. Column c belongs to the stand in row (c − 1) /
    // positions + 1, at position (c − 1) % positions + 1. With 4 positions, column 6 is row 2,
    // position 2.
    const int columns = positions * stands + 1;
    // The warm-up gets no row of its own.
    const int pointRows = (m_main.Mode == 2 && warmUpTicked()) ? buf.rowCount() : buf.rowCount() + 1;
    // pointRows is the index of the verdict row, and point numbers 1 to pointRows − 1 get their
    // own rows. In mode 2 with the warm-up ticked there is one row fewer, because the warm-up row
    // of the buffer gets no row here.
    const int rows = pointRows + 1; // the last row: each meter's verdict once the run has ended
    TKorColorStringGrid &g = *GridView;
    g.setColCount(columns);
    g.setRowCount(rows);
    g.setFixedCols(1);
    g.setFixedRows(stands >= 1 ? 1 : 0);
    g.setColumnWidth(0, HeaderColumnWidth);

    g.CellProps(0, 0).setCellText(QString());
    for (int c = 1; c < columns; ++c) {
        const int stand = RowStand[std::size_t((c - 1) / positions + 1)];
        g.CellProps(c, 0).setCellText(QStringLiteral("%1/%2").arg(stand).arg((c - 1) % positions + 1));
    }
    for (int row = 0; row < buf.rowCount(); ++row) {
        if (buf.value(row, QStringLiteral("PMode")).toInt() == WarmUpKind)
            continue;
        const int point = buf.value(row, QStringLiteral("PNumPoint1")).toInt();
        // A header is written only for point numbers that fall inside the rows laid out.
        if (point >= 1 && point < pointRows)
            g.CellProps(0, point).setCellText(pointHeader(buf, row));
    }
    g.CellProps(0, pointRows).setCellText(ConclusionHeader);
    if (columns > 1) {
        // Columns share the screen width less (columns + 116), with at least 37 px each. 1024 px
        // with 13 columns gives (1024 − 129)/12 = 74.58, which rounds to 75.
        const int width = std::max(roundToInt(double(ScreenWidth - (columns + 116)) / (columns - 1)), 37);
        for (int c = 1; c < columns; ++c)
            g.setColumnWidth(c, width);
    }
    for (int r = 1; r < rows; ++r) {
        g.setRowHeight(r, 30);
        for (int c = 1; c < columns; ++c)
            g.CellProps(c, r).setCellText(QString());
    }
}

void TFTest::clearGrid(TKorColorStringGrid &grid)
{
    // Fixed header rows and columns are kept, and every other cell goes back to empty and white.
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r)
        for (int c = grid.FixedCols(); c < grid.ColCount(); ++c) {
            TKorCellProperties &cell = grid.CellProps(c, r);
            cell.setCellText(QString());
            cell.setColor(CellWhite);
        }
}

void TFTest::ClearTestGrid()
{
    clearGrid(*GridTest);
}

void TFTest::ClearViewGrid()
{
    clearGrid(*GridView);
}

void TFTest::resetPoint(int point)
{
    ResultsBuffer &results = m_main.Results;
    // A point outside Results is ignored.
    if (point < 0 || std::size_t(point) >= results.size())
        return;
    const int positions = m_main.countCH();
    // Every stand slot up to countStend is reset, present or not.
    for (int n = 1; n <= m_main.countStend() && n <= MaxStands; ++n)
        results[std::size_t(point)][std::size_t(n)].reset(positions);
}

void TFTest::ResetAllResults()
{
    ClearTestGrid();
    ClearViewGrid();
    for (std::size_t p = 0; p < m_main.Results.size(); ++p)
        resetPoint(int(p));
    // After this, anyPointCarriedOut is false until a point produces data again.
    PointHasData.assign(m_main.Results.size(), 0);
    Curves->reload();
}

QList<judge::Step> TFTest::judgedSteps() const
{
    QList<judge::Step> steps;
    const TableDataSet &buf = *m_dm.ADOTestBuf;
    // One step is made for every buffer row, the warm-up included, carrying the min/max limits the
    // verdicts are judged against.
    for (int row = 0; row < buf.rowCount(); ++row)
        steps << judge::Step{buf.value(row, QStringLiteral("PNumPoint1")).toInt(),
                             buf.value(row, QStringLiteral("PMode")).toInt(),
                             buf.value(row, QStringLiteral("PMeasureMin")).toDouble(),
                             buf.value(row, QStringLiteral("PMeasureMax")).toDouble()};
    return steps;
}

void TFTest::forEachFittedMeter(const std::function<void(int, int, int)> &fn) const
{
    for (int n = 1; n <= m_main.countStend() && n <= MaxStands; ++n) {
        const TStend &s = m_main.Stands[std::size_t(n)];
        const int row = StandRow[std::size_t(n)];
        // Stands without a grid row are skipped, so the callback always receives a usable row
        // index.
        if (!s.Present || row <= 0)
            continue;
        for (int p = 1; p <= m_main.countCH() && p <= MaxPositions; ++p)
            if (s.Channel[std::size_t(p)])
                fn(n, row, p);
    }
}

void TFTest::MarkMissingReadings()
{
    const CurrentPoint point = currentPoint();
    // Only an error point of a verification that has already produced data gets its gaps marked.
    if ((m_main.Mode != 1 && m_main.Mode != 2) || point.kind != judge::ErrorPoint ||
        !judge::carriedOut(point.number, m_main.Results, PointHasData))
        return;
    const PointResults &results = m_main.Results[std::size_t(point.number)];
    forEachFittedMeter([&](int stand, int row, int p) {
        // A fitted meter with no mean at this point shows "нет" in light red in both grids.
        if (!judge::mean(results[std::size_t(stand)], p)) {
            setTestCell(p, row, NoReading, CellLightRed);
            setViewCell((row - 1) * m_main.countCH() + p, point.number, NoReading, CellLightRed);
        }
    });
}

void TFTest::ShowConclusions()
{
    if (m_main.Mode != 1 && m_main.Mode != 2)
        return;
    const QList<judge::Step> steps = judgedSteps();
    // The verdicts go into GridView's last row, the one LayoutViewGrid headed ConclusionHeader.
    const int row = GridView->RowCount() - 1;
    forEachFittedMeter([&](int stand, int standRow, int p) {
        const verdict::Total total =
            judge::meter(steps, m_main.Results, PointHasData, stand, p, m_main.sensThreshold()).total();
        // A total that is neither fit nor unfit is shown in light yellow.
        const QColor colour = total == verdict::Total::Fit      ? CellLightGreen
                              : total == verdict::Total::NotFit ? CellLightRed
                                                                : CellLightYellow;
        setViewCell((standRow - 1) * m_main.countCH() + p, row, verdict::totalText(total), colour);
    });
}

void TFTest::ResetPointResults()
{
    // The current point of the list; without one there is nothing to reset.
    if (!hasPoints() || m_dm.ADOTestBuf->currentRow() < 0)
        return;
    // Only the point currently selected in the list is reset. Its grid cells are left as they are.
    resetPoint(currentPoint().number);
}

} // namespace bench
