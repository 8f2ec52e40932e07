#include "base/grid/GridPages.h"

#include "base/grid/DBGrid.h"

#include <QAbstractItemDelegate>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QPrinter>
#include <QScreen>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cmath>

namespace base {

namespace {

/// Points of the printout's fonts.
constexpr double CellPt = 8, PageHeaderPt = 8, TitlePt = 10, ProductPt = 14, AfterGridPt = 10, DatePt = 8;
constexpr int CellMargin = 2; ///< pixels between a title's border and its text

/// The printout's fonts ask for Arial; where there is none the system's sans-serif face
/// stands in for it.
QFont printFont(double points, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

int millimetres(double mm)
{
    return int(std::lround(mm * printResolution() / 25.4));
}

class GridPainter
{
public:
    GridPainter(QPagedPaintDevice &device, QPainter &painter, DBGrid &grid, GridPrintTexts texts)
        : m_device(device), m_painter(painter), m_grid(grid), m_model(*grid.model()), m_texts(std::move(texts)),
          m_cellFont(printFont(CellPt)), m_width(device.width()), m_height(device.height())
    {
        // Paper: black on white whatever the screen's colours; a cell's own colour stays.
        m_paper.setColor(QPalette::Text, Qt::black);
        m_paper.setColor(QPalette::WindowText, Qt::black);
        m_paper.setColor(QPalette::Base, Qt::white);
        m_paper.setColor(QPalette::Window, Qt::white);
        m_minRowHeight = QFontMetrics(m_cellFont).height() + 4;
        layColumns();
    }

    PrintOutcome run(const PrintProgress &progress)
    {
        const auto goOn = [&](int row) { return !progress || progress(row, m_model.rowCount(), m_page); };
        pageHeader();
        if (!goOn(0))
            return PrintOutcome::Stopped;
        if (!m_texts.title.isEmpty())
            textLine(m_texts.title, printFont(TitlePt, true), Qt::AlignHCenter);
        textLine(QStringLiteral("TK710"), printFont(ProductPt, true), Qt::AlignHCenter);
        textLine(QString(), printFont(ProductPt, true), Qt::AlignHCenter);
        columnTitles();
        bool pageHasRows = false;
        for (int row = 0; hasRow(row); ++row) {
            int height = rowHeight(row);
            if (m_y + height > m_height && pageHasRows) {
                if (!newPage())
                    return PrintOutcome::Failed;
                if (!goOn(row))
                    return PrintOutcome::Stopped;
                columnTitles();
            }
            height = std::min(height, std::max(m_height - m_y, m_minRowHeight)); // a row taller than a page is cut
            paintRow(row, height);
            pageHasRows = true;
        }
        const QFont after = printFont(AfterGridPt, true), date = printFont(DatePt, true);
        if (m_y + QFontMetrics(after).height() + QFontMetrics(date).height() > m_height && !newPage())
            return PrintOutcome::Failed;
        textLine(QString(), after, Qt::AlignLeft);
        textLine(m_texts.date, date, Qt::AlignLeft);
        return PrintOutcome::Done;
    }

private:
    /// The visible columns in the grid's order, their widths scaled to the page width.
    void layColumns()
    {
        const QHeaderView *header = m_grid.horizontalHeader();
        QList<int> widths;
        int total = 0;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (m_grid.isColumnHidden(logical) || m_grid.columnWidth(logical) <= 0)
                continue;
            m_columns << logical;
            widths << m_grid.columnWidth(logical);
            total += widths.last();
        }
        QList<int> share;
        int sum = 0, placed = 0;
        for (int w : widths) {
            sum += w;
            const int x = int(std::lround(double(sum) * m_width / total));
            share << x - placed;
            placed = x;
        }
        for (int column : std::as_const(m_columns))
            m_titleWords << titleWordWidth(column);
        widenForTitles(share);
        m_x << 0;
        for (int w : share)
            m_x << m_x.last() + w;
    }

    /// The widest word of a column's title, with the cell's margins.
    int titleWordWidth(int column) const
    {
        const QFontMetrics metrics(printFont(CellPt));
        int widest = 0;
        const QString title = m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        for (const QString &word : title.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
        return widest + 2 * CellMargin + 2;
    }

    /// A column narrower on paper than the longest word of its title ("Чувствительность"
    /// over a check box) takes the room it needs from the columns wider than theirs, so no
    /// title is cut; when the page has not that much room the widths stay as they were.
    void widenForTitles(QList<int> &share) const
    {
        const QList<int> &least = m_titleWords;
        int missing = 0, spare = 0;
        for (int i = 0; i < share.size(); ++i) {
            missing += std::max(0, least[i] - share[i]);
            spare += std::max(0, share[i] - least[i]);
        }
        if (missing == 0 || spare < missing)
            return;
        int given = 0;
        int last = -1;
        for (int i = 0; i < share.size(); ++i) {
            if (share[i] > least[i]) {
                const int give = int(double(missing) * (share[i] - least[i]) / spare);
                share[i] -= give;
                given += give;
                last = i;
            }
        }
        if (last >= 0)
            share[last] -= missing - given; // what rounding left over
        for (int i = 0; i < share.size(); ++i)
            share[i] = std::max(share[i], least[i]);
    }

    QRect cellRect(int i, int top, int height) const { return QRect(m_x[i], top, m_x[i + 1] - m_x[i], height); }

    bool hasRow(int row)
    {
        // A long list is read on as the pages reach its end.
        while (row >= m_model.rowCount() && m_model.canFetchMore({}))
            m_model.fetchMore({});
        return row < m_model.rowCount();
    }

    QStyleOptionViewItem cellOption(const QRect &rect) const
    {
        QStyleOptionViewItem option;
        option.widget = &m_grid; // the delegates and the style paint for this grid
        option.direction = m_grid.layoutDirection();
        option.palette = m_paper;
        option.font = m_cellFont;
        option.fontMetrics = QFontMetrics(m_cellFont);
        option.state = QStyle::State_Enabled; // never selected, focused or hovered on paper
        option.rect = rect;
        option.features = QStyleOptionViewItem::WrapText;
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.decorationAlignment = Qt::AlignCenter;
        option.decorationPosition = QStyleOptionViewItem::Left;
        option.textElideMode = Qt::ElideRight;
        option.locale = m_grid.locale();
        option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
        return option;
    }

    int rowHeight(int row) const
    {
        int height = m_minRowHeight;
        for (int i = 0; i < m_columns.size(); ++i) {
            const QModelIndex index = m_model.index(row, m_columns[i]);
            const QStyleOptionViewItem option = cellOption(cellRect(i, 0, m_minRowHeight));
            height = std::max(height, m_grid.itemDelegateForIndex(index)->sizeHint(option, index).height() + 2);
        }
        return height;
    }

    void paintRow(int row, int height)
    {
        for (int i = 0; i < m_columns.size(); ++i) {
            const QModelIndex index = m_model.index(row, m_columns[i]);
            const QRect rect = cellRect(i, m_y, height);
            m_painter.save();
            m_painter.setClipRect(rect);
            m_grid.itemDelegateForIndex(index)->paint(&m_painter, cellOption(rect), index);
            m_painter.restore();
            border(rect);
        }
        m_y += height;
    }

    void columnTitles()
    {
        const QFont font = printFont(CellPt);
        const QFontMetrics metrics(font);
        int height = m_minRowHeight;
        QStringList titles;
        QList<int> flags;
        for (int i = 0; i < m_columns.size(); ++i) {
            titles << m_model.headerData(m_columns[i], Qt::Horizontal, Qt::DisplayRole).toString();
            // Words stay whole where the column holds them; else the title wraps inside a
            // word rather than being cut.
            const QRect inner = cellRect(i, 0, m_height).adjusted(CellMargin, 0, -CellMargin, 0);
            flags << (Qt::AlignCenter |
                      (m_titleWords[i] <= cellRect(i, 0, 0).width() ? Qt::TextWordWrap : Qt::TextWrapAnywhere));
            height = std::max(height, metrics.boundingRect(inner, flags.last(), titles.last()).height() + 2 * CellMargin);
        }
        m_painter.setFont(font);
        for (int i = 0; i < m_columns.size(); ++i) {
            const QRect rect = cellRect(i, m_y, height);
            m_painter.fillRect(rect, QColor(230, 230, 230));
            m_painter.setPen(Qt::black);
            m_painter.drawText(rect.adjusted(CellMargin, CellMargin, -CellMargin, -CellMargin), flags[i], titles[i]);
            border(rect);
        }
        m_y += height;
    }

    void border(const QRect &rect)
    {
        m_painter.setPen(QPen(Qt::black, 0));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRectF(rect));
    }

    /// "Страница. N" in the middle, a double line under it.
    void pageHeader()
    {
        const QFont font = printFont(PageHeaderPt);
        const int height = QFontMetrics(font).height();
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        m_painter.drawText(QRect(0, 0, m_width, height), Qt::AlignCenter, QStringLiteral("Страница. %1").arg(m_page));
        m_painter.setPen(QPen(Qt::black, 0));
        m_painter.drawLine(0, height + 2, m_width, height + 2);
        m_painter.drawLine(0, height + 4, m_width, height + 4);
        m_y = height + 4 + millimetres(2);
    }

    /// False when the device takes no further page (a printer or spooler that gave up).
    bool newPage()
    {
        if (!m_device.newPage())
            return false;
        ++m_page;
        pageHeader();
        return true;
    }

    void textLine(const QString &text, const QFont &font, Qt::Alignment alignment)
    {
        const int height = QFontMetrics(font).height();
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        m_painter.drawText(QRect(0, m_y, m_width, height), int(alignment | Qt::AlignVCenter), text);
        m_y += height;
    }

    QPagedPaintDevice &m_device;
    QPainter &m_painter;
    DBGrid &m_grid;
    QAbstractItemModel &m_model;
    GridPrintTexts m_texts;
    QFont m_cellFont;
    QPalette m_paper;
    QList<int> m_columns; ///< logical columns, in the grid's order
    QList<int> m_x;       ///< left edge of each column, then the right edge of the last
    QList<int> m_titleWords; ///< per column, the room of the longest word of its title
    int m_width, m_height; ///< of the printable area, pixels
    int m_minRowHeight = 0;
    int m_page = 1;
    int m_y = 0;
};

} // namespace

int printResolution()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
}

PrintOutcome paintGrid(QPagedPaintDevice &device, DBGrid &grid, const GridPrintTexts &texts, const PrintProgress &progress)
{
    QPainter painter;
    if (!painter.begin(&device))
        return PrintOutcome::Failed;
    GridPainter pages(device, painter, grid, texts);
    const PrintOutcome outcome = pages.run(progress);
    // A job stopped half-way is withdrawn from the printer rather than printed in part.
    if (outcome != PrintOutcome::Done)
        if (auto *printer = dynamic_cast<QPrinter *>(&device))
            printer->abort();
    // The last page goes out at the end: a job the printer refuses then is no print either.
    if (!painter.end() && outcome == PrintOutcome::Done)
        return PrintOutcome::Failed;
    return outcome;
}

} // namespace base
