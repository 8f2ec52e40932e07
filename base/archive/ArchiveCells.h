// How the archive browser's grids show their cells: the meters' verdict codes as words,
// the point results centred with each error outside its own limits in light red.
#pragma once

#include <QList>
#include <QPair>
#include <QStyledItemDelegate>

class QColor;

namespace base {

class DBGrid;

/// Light red of a result outside its limits, as the run window paints a failed reading.
QColor outsideLimitsColor();

/// A result fails its point: the error, judged as the meter was when its run was saved, lies
/// outside its own limits, or there is no error (the meter gave no reading at a point that was
/// carried out). An empty limit counts as 0, as the controller read it.
bool outsideLimits(const QVariant &measure, const QVariant &measureMax, const QVariant &measureMin);

/// A column of verdict codes that shows their words. The words come from displayText, so a
/// writer that asks the column's delegate for a cell's text gets what the grid shows.
class CodeColumn : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using Codes = QList<QPair<int, QString>>; ///< stored code, word shown
    // The words of a meter's codes; an empty code is a test not run.
    static const Codes Seen;     ///< sensitivity, creep: "Не проводился", "Есть", "Нет"
    static const Codes Register; ///< counting devices: "Не проводился", "Годен", "Не годен"
    static const Codes Total;    ///< the meter's verdict: "Нет данных", "Годен", "Не годен"

    /// The column of `field` in `grid` shows the words of `codes`. With `carriedOut` (the
    /// column of the step's point number), a 0 of a step that was carried out reads "Нет
    /// данных": a register the operator never judged, not a test that was not run.
    static CodeColumn *attach(DBGrid &grid, const QString &field, const Codes &codes,
                              const QString &carriedOut = {});

    /// The word of a stored code (or of its text); empty reads as 0; a code of no word
    /// shows as stored.
    QString displayText(const QVariant &value, const QLocale &locale) const override;

protected:
    /// Words stand to the left, as every text does, whatever the code's type.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    CodeColumn(DBGrid &grid, Codes codes, QString carriedOut);

    DBGrid &m_grid;
    Codes m_codes;
    QString m_carriedOut;
};

/// DBResult: every cell centred (a flag's check box too); the error highlighted when it fails
/// its point, in the selected row as well, with black text; a missing error reads "нет данных".
class ResultCells : public QStyledItemDelegate
{
    Q_OBJECT
public:
    /// Becomes the delegate of `grid` (the results of a meter).
    explicit ResultCells(DBGrid &grid);

    /// The cell is the error of a result outside its limits.
    bool isHighlighted(const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    DBGrid &m_grid;
};

} // namespace base
