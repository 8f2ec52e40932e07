/*
 * Lays out A4 pages with a QPainter drawing on a QPdfWriter, keeping a vertical cursor m_y in
 * device pixels at 300 dpi. Each drawing call first measures its content and calls ensureRoom,
 * which may start a new page, then draws and advances the cursor. table scales the columns to the
 * page and draws the titles, then sizes each row block from its cells' wrapped text before placing
 * it, and repeats the titles after a page break. end must be called to finish the document.
 */
#include "report/PdfPages.h"

#include <QPageSize>

#include <algorithm>
#include <cmath>

namespace reports {

namespace {

// At 300 dpi one millimetre is about 11.81 device pixels.
constexpr int Resolution = 300;      ///< dots per inch of the document's coordinates
constexpr double MarginMm = 10;
constexpr double PaddingMm = 0.7;    ///< between a cell's border and its text
constexpr double TableFontPt = 7.5;
constexpr int CellFlags = Qt::AlignCenter | Qt::TextWordWrap;

} // namespace

PdfPages::PdfPages(QIODevice &out, QPageLayout::Orientation orientation) : m_writer(&out)
{
    m_writer.setResolution(Resolution);
    m_writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation,
                                       QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter));
    m_writer.setCreator(QStringLiteral("TK710"));
    m_painter.begin(&m_writer);
}

QFont PdfPages::font(double points, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif); // where there is no Arial, the system's sans-serif face
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

double PdfPages::px(double mm) const
{
    // Converts millimetres to device pixels: 25.4 mm gives 300 px.
    return mm * Resolution / 25.4;
}

double PdfPages::pageWidth() const
{
    // The writer's width is the printable area inside the margins, so on portrait A4 this is about
    // 190 mm.
    return m_writer.width() * 25.4 / Resolution;
}

double PdfPages::textHeight(const QString &text, double width, const QFont &font)
{
    m_painter.setFont(font);
    const QFontMetricsF metrics(font, &m_writer);
    // The width is kept at least 1 px so a zero-width column can still be measured, and the very
    // tall rectangle keeps the height from being clipped. The result is at least one font line, so
    // empty text still gets a line.
    const QRectF bound = m_painter.boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e6), CellFlags, text);
    return std::max(bound.height(), metrics.height());
}

bool PdfPages::ensureRoom(double height)
{
    // The m_y > 0 check keeps a block taller than a page from breaking again and again: at the top
    // of a page it is drawn anyway. False tells the caller that a page was started.
    if (m_y > 0 && m_y + height > m_writer.height()) {
        newPage();
        return false;
    }
    return true;
}

void PdfPages::newPage()
{
    m_writer.newPage();
    m_y = 0;
}

void PdfPages::space(double mm)
{
    m_y += px(mm);
}

void PdfPages::text(const QString &text, const QFont &font, Qt::Alignment alignment)
{
    m_painter.setFont(font);
    const QRectF area(0, 0, m_writer.width(), 1e6);
    // The text wraps across the whole printable width.
    const double height = std::max(m_painter.boundingRect(area, int(alignment) | Qt::TextWordWrap, text).height(),
                                   QFontMetricsF(font, &m_writer).height());
    ensureRoom(height);
    m_painter.drawText(QRectF(0, m_y, m_writer.width(), height), int(alignment) | Qt::TextWordWrap, text);
    m_y += height;
}

void PdfPages::pairs(const QList<std::array<QString, 3>> &pairs)
{
    const QFont plain = font(8), bold = font(8, true);
    const QFontMetricsF plainMetrics(plain, &m_writer), boldMetrics(bold, &m_writer);
    const double lineHeight = std::max(plainMetrics.height(), boldMetrics.height());
    const double gap = px(6);
    double x = 0;
    ensureRoom(lineHeight);
    for (const auto &[label, value, unit] : pairs) {
        const QString head = label.isEmpty() ? QString() : label + QLatin1Char(' ');
        const QString tail = unit.isEmpty() ? QString() : QLatin1Char(' ') + unit;
        const double width = plainMetrics.horizontalAdvance(head) + boldMetrics.horizontalAdvance(value) +
                             plainMetrics.horizontalAdvance(tail);
        // The x > 0 check means the first pair on a line is always placed, even when it is wider
        // than the page.
        if (x > 0 && x + width > m_writer.width()) {
            m_y += lineHeight;
            ensureRoom(lineHeight);
            x = 0;
        }
        const double baseline = m_y + plainMetrics.ascent();
        m_painter.setFont(plain);
        m_painter.drawText(QPointF(x, baseline), head);
        x += plainMetrics.horizontalAdvance(head);
        m_painter.setFont(bold);
        // A value wider than the page is cut at its edge rather than run off the paper.
        const QString shown = boldMetrics.elidedText(value, Qt::ElideRight, m_writer.width() - x);
        m_painter.drawText(QPointF(x, baseline), shown);
        x += boldMetrics.horizontalAdvance(shown);
        m_painter.setFont(plain);
        m_painter.drawText(QPointF(x, baseline), tail);
        // Pairs are separated by a 6 mm gap.
        x += plainMetrics.horizontalAdvance(tail) + gap;
    }
    m_y += lineHeight;
}

void PdfPages::table(const QList<Column> &columns, int rows, int lines, const CellText &cell)
{
    if (columns.isEmpty())
        return;
    const QFont body = font(TableFontPt), head = font(TableFontPt, true);
    const double padding = px(PaddingMm);

    double natural = 0;
    for (const Column &c : columns)
        natural += c.width;
    // The scale is at most 1, so a narrow table keeps its widths; columns totalling 380 mm on a
    // 190 mm page are all halved.
    const double scale = std::min(1.0, pageWidth() / natural);
    // x holds each column's left edge plus the table's right edge, so it has one entry more than
    // the columns and x[c+1] - x[c] is a column's width.
    QList<double> x{0}, width;
    for (const Column &c : columns) {
        width << px(c.width * scale);
        x << x.last() + width.last();
    }
    const auto inner = [&](int c) { return width[c] - 2 * padding; };
    const double minLine = QFontMetricsF(body, &m_writer).height() + 2 * padding;

    // Column titles: the group line over the titles, or one title over both lines.
    struct Span { int first, last; };
    QList<Span> groups;
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].group.isEmpty())
            continue;
        // Only adjacent columns with equal group text merge into one span; the same group split by
        // another column makes two spans.
        if (!groups.isEmpty() && groups.last().last == c - 1 && columns[groups.last().first].group == columns[c].group)
            groups.last().last = c;
        else
            groups << Span{c, c};
    }
    const auto spanWidth = [&](const Span &s) { return x[s.last + 1] - x[s.first] - 2 * padding; };
    double groupHeight = 0, titleHeight = minLine;
    for (const Span &s : groups)
        groupHeight = std::max(groupHeight, textHeight(columns[s.first].group, spanWidth(s), head) + 2 * padding);
    for (int c = 0; c < columns.size(); ++c)
        if (!columns[c].group.isEmpty())
            titleHeight = std::max(titleHeight, textHeight(columns[c].title, inner(c), head) + 2 * padding);
    // An ungrouped title spans both title rows, so only the part it needs beyond groupHeight
    // enlarges titleHeight: a group row of 40 and an ungrouped title needing 100 make titleHeight
    // 60. Without groups, groupHeight stays 0.
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].group.isEmpty())
            titleHeight = std::max(titleHeight, textHeight(columns[c].title, inner(c), head) + 2 * padding - groupHeight);

    QPen pen(Qt::black);
    pen.setWidthF(px(0.2));
    const auto box = [&](const QRectF &r, const QString &text, const QFont &f) {
        m_painter.setPen(pen);
        m_painter.drawRect(r);
        m_painter.setFont(f);
        m_painter.drawText(r.adjusted(padding, padding, -padding, -padding), CellFlags, text);
    };
    const auto drawTitles = [&] {
        for (const Span &s : groups)
            box(QRectF(x[s.first], m_y, x[s.last + 1] - x[s.first], groupHeight), columns[s.first].group, head);
        for (int c = 0; c < columns.size(); ++c) {
            const bool grouped = !columns[c].group.isEmpty();
            // A grouped title sits in the lower row; an ungrouped one takes the full height of
            // both rows.
            box(QRectF(x[c], grouped ? m_y + groupHeight : m_y, width[c], grouped ? titleHeight : groupHeight + titleHeight),
                columns[c].title, head);
        }
        m_y += groupHeight + titleHeight;
    };

    // The titles and one block of minimum height must fit together, so titles are never left alone
    // at the foot of a page.
    ensureRoom(groupHeight + titleHeight + minLine * lines);
    drawTitles();
    for (int row = 0; row < rows; ++row) {
        QList<double> lineHeight(lines, minLine);
        for (int line = 0; line < lines; ++line)
            for (int c = 0; c < columns.size(); ++c)
                if (!columns[c].spansBlock)
                    lineHeight[line] = std::max(lineHeight[line], textHeight(cell(row, c, line), inner(c), body) + 2 * padding);
        double block = 0;
        for (double h : lineHeight)
            block += h;
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c].spansBlock)
                if (const double h = textHeight(cell(row, c, 0), inner(c), body) + 2 * padding; h > block) {
                    lineHeight.last() += h - block;
                    block = h;
                }
        // A block goes whole onto the next page, under the titles again.
        if (!ensureRoom(block))
            drawTitles();
        for (int c = 0; c < columns.size(); ++c) {
            if (columns[c].spansBlock) {
                box(QRectF(x[c], m_y, width[c], block), cell(row, c, 0), body);
                continue;
            }
            double y = m_y;
            for (int line = 0; line < lines; ++line) {
                box(QRectF(x[c], y, width[c], lineHeight[line]), cell(row, c, line), body);
                y += lineHeight[line];
            }
        }
        m_y += block;
    }
}

bool PdfPages::end()
{
    // After end the document is complete and nothing more can be drawn on it.
    return m_painter.end();
}

} // namespace reports
