// A PDF document written from the top down: lines of text and tables whose column titles come
// again at the top of every page a table goes on to. A table row may be a block of several
// lines (a step of a protocol: mean, deviation, verdict), and is never split by a page break.
// Sizes are millimetres; the fonts ask for Arial and take what the system has in its place.
#pragma once

#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <array>
#include <functional>

class QIODevice;

namespace reports {

class PdfPages
{
public:
    struct Column
    {
        /// A title over this column and its right neighbours with the same group ("Нагрузка, %");
        /// empty: the title takes both title lines.
        QString group;
        QString title;
        double width = 10; ///< mm, before the table is fitted to the page width
        /// The text stands once in the middle of the row's block instead of line by line.
        bool spansBlock = false;
    };
    /// The text of `column` in line `line` of row `row`'s block.
    using CellText = std::function<QString(int row, int column, int line)>;

    /// A document on A4 in `orientation` written into `out` (open for writing).
    PdfPages(QIODevice &out, QPageLayout::Orientation orientation);

    /// Whether painting could start on the device.
    bool isActive() const { return m_painter.isActive(); }
    /// Width of the page inside the margins, mm.
    double pageWidth() const;

    /// One paragraph, wrapped to the page width.
    void text(const QString &text, const QFont &font, Qt::Alignment alignment = Qt::AlignLeft);
    /// Labels and their values in one line ("Uном 220 В"), the values in bold; a pair that
    /// does not fit goes on to the next line. Each pair: label, value, unit after it.
    void pairs(const QList<std::array<QString, 3>> &pairs);
    /// Vertical space, mm.
    void space(double mm);
    /// A table of `rows` blocks of `lines` lines each; the columns are scaled to the page
    /// width when they are wider.
    void table(const QList<Column> &columns, int rows, int lines, const CellText &cell);
    /// Ends the document. False when the painter failed.
    bool end();

    /// The font of the protocols at `points`, bold or not.
    static QFont font(double points, bool bold = false);

private:
    double px(double mm) const;
    double textHeight(const QString &text, double width, const QFont &font);
    /// Starts a new page when `height` does not fit below the cursor.
    bool ensureRoom(double height);
    void newPage();

    QPdfWriter m_writer;
    QPainter m_painter;
    double m_y = 0; ///< device pixels from the top of the printable area
};

} // namespace reports
