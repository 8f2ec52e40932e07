// The serial numbers window: one cell per meter position of the present stands, in which the
// operator types (or scans) every meter's serial number before a run is saved or printed.
// The archive and the group protocol take each meter's number from here.
#pragma once

#include "bench/link/TStend.h"

#include <QDialog>
#include <array>

class QPushButton;
class Prompts;

namespace bench {

class TKorColorStringGrid;

class TFNumber : public QDialog
{
    Q_OBJECT
public:
    explicit TFNumber(Prompts &prompts, QWidget *parent = nullptr);

    /// Lays the grid out afresh for a run: a row per present stand in the run window's row
    /// order (`rowStand`[1..], 0 past the last), a column per position; every number typed
    /// before is gone.
    void Layout(const StandArray &stands, const std::array<int, MaxStands + 1> &rowStand, int countCH);

    /// The number typed for the meter at `position` of the stand in grid row `row`.
    QString serialNumber(int row, int position) const;
    /// A cell of a stand's position that carries a meter.
    bool isMeterCell(int col, int row) const;

    /// "Готово": closes with OK only when every meter has a number.
    void Button1Click();
    /// "Очистить": every number emptied.
    void Button2Click();
    /// Remembers the chosen cell; typing goes only into a chosen meter cell.
    void GridNumberMouseDown(int col, int row);

    TKorColorStringGrid *GridNumber;
    QWidget *Panel1;
    QPushButton *Button1, *Button2, *Button3;
    int SelCol = 0; ///< column of the last chosen cell; 0 before the first
    int SelRow = 0; ///< row of the last chosen cell; 0 before the first

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The meter cell after (col, row) in stand and position order, wrapping to the first.
    std::pair<int, int> nextMeterCell(int col, int row) const;
    void chooseCell(int col, int row);

    Prompts &m_prompts;
    std::array<int, MaxStands + 1> m_rowStand{};
    StandArray m_stands{};
    bool m_keyboardMove = false; ///< the current cell is being moved by a navigation key
};

} // namespace bench
