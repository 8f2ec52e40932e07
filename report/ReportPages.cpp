#include "report/ReportPages.h"

#include "report/ReportSheet.h"

#include <QMap>
#include <QSet>
#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace reports::pages {

using xml::Node;

namespace {

bool is(const Node &n, QStringView local) { return n.isElement() && n.localName() == local; }

bool isTrue(const QString &value) { return value == u"1" || value == u"true"; }

double number(const Node *n, const QString &attribute, double fallback)
{
    bool ok = false;
    const double v = n ? n->attribute(attribute).toDouble(&ok) : 0;
    return ok && std::isfinite(v) ? v : fallback;
}

/// Paper of a `paperSize` code, portrait, in points; Letter (the code's default) for one not known.
QSizeF paper(int code)
{
    constexpr double mm = 72 / 25.4;
    switch (code) {
    case 5: return {215.9 * mm, 355.6 * mm};  // Legal
    case 8: return {297 * mm, 420 * mm};      // A3
    case 9: return {210 * mm, 297 * mm};      // A4
    case 11: return {148 * mm, 210 * mm};     // A5
    default: return {215.9 * mm, 279.4 * mm}; // Letter
    }
}

/// The width of a digit of the default font in points, taken narrow, so that a width comes out
/// no wider than a spreadsheet program makes it and the fitted scale no smaller: pages are
/// reckoned no longer than they print.
double narrowDigit(double fontSize) { return std::max(1.0, std::floor(fontSize * 96 / 72 / 2)) * 0.75; }

/// The same taken wide: LibreOffice gives a character of column width about 0.64 of the font
/// size, more than other spreadsheet programs, so columns reckoned with it never print wider
/// and a page that holds them by this reckoning holds them on paper.
double wideDigit(double fontSize) { return fontSize * 0.64; }

/// The widths of columns `firstCol`..`lastCol` in characters of the default font's digit
/// (hidden ones 0).
std::vector<double> columnWidths(Node &worksheet, int firstCol, int lastCol)
{
    const Node *format = worksheet.child(u"sheetFormatPr");
    const double defaultWidth = number(format, QStringLiteral("defaultColWidth"),
                                       number(format, QStringLiteral("baseColWidth"), 8) + 0.43);
    std::vector<double> widths(std::size_t(std::max(0, lastCol - firstCol + 1)), defaultWidth);
    if (const Node *cols = worksheet.child(u"cols"))
        for (const Node &col : cols->children) {
            if (!is(col, u"col"))
                continue;
            const double w = isTrue(col.attribute(QStringLiteral("hidden")))
                                 ? 0
                                 : number(&col, QStringLiteral("width"), defaultWidth);
            const int from = std::max(firstCol, col.attribute(QStringLiteral("min")).toInt());
            const int to = std::min(lastCol, col.attribute(QStringLiteral("max")).toInt());
            for (int c = from; c <= to; ++c)
                widths[std::size_t(c - firstCol)] = w;
        }
    return widths;
}

double contentWidth(Node &worksheet, int firstCol, int lastCol, double digit)
{
    double total = 0;
    for (const double w : columnWidths(worksheet, firstCol, lastCol))
        total += w * digit;
    return total;
}

/// The printable part of the page in points: width, height.
std::optional<QSizeF> printable(Node &worksheet)
{
    const Node *setup = worksheet.child(u"pageSetup");
    const Node *margins = worksheet.child(u"pageMargins");
    QSizeF page = paper(int(number(setup, QStringLiteral("paperSize"), 1)));
    if (setup && setup->attribute(QStringLiteral("orientation")) == u"landscape")
        page.transpose();
    const QSizeF area(page.width() - 72 * (number(margins, QStringLiteral("left"), 0.7)
                                          + number(margins, QStringLiteral("right"), 0.7)),
                      page.height() - 72 * (number(margins, QStringLiteral("top"), 0.75)
                                            + number(margins, QStringLiteral("bottom"), 0.75)));
    if (area.width() <= 0 || area.height() <= 0)
        return std::nullopt;
    return area;
}

bool fittedToPage(Node &worksheet)
{
    const Node *sheetPr = worksheet.child(u"sheetPr");
    const Node *fit = sheetPr ? sheetPr->child(u"pageSetUpPr") : nullptr;
    return fit && isTrue(fit->attribute(QStringLiteral("fitToPage")));
}

/// The page's printable height in points of the sheet (its scale undone); nothing when the
/// sheet is fitted to a number of pages tall.
std::optional<double> printableHeight(Node &worksheet, int firstCol, int lastCol, double fontSize)
{
    const Node *setup = worksheet.child(u"pageSetup");
    const std::optional<QSizeF> page = printable(worksheet);
    if (!page)
        return std::nullopt;
    double scale = 1;
    if (fittedToPage(worksheet)) {
        if (number(setup, QStringLiteral("fitToHeight"), 1) != 0)
            return std::nullopt;
        if (number(setup, QStringLiteral("fitToWidth"), 1) != 0)
            scale = std::min(1.0, page->width()
                                      / std::max(1.0, contentWidth(worksheet, firstCol, lastCol, narrowDigit(fontSize))));
    } else {
        scale = std::clamp(number(setup, QStringLiteral("scale"), 100), 10.0, 400.0) / 100;
    }
    return page->height() / scale;
}

/// The elements that follow `rowBreaks` in a worksheet, in order (`colBreaks` the first).
const QStringList &afterRowBreaks()
{
    static const QStringList names{
        QStringLiteral("colBreaks"),   QStringLiteral("customProperties"), QStringLiteral("cellWatches"),
        QStringLiteral("ignoredErrors"), QStringLiteral("smartTags"),      QStringLiteral("drawing"),
        QStringLiteral("legacyDrawing"), QStringLiteral("legacyDrawingHF"), QStringLiteral("drawingHF"),
        QStringLiteral("picture"),     QStringLiteral("oleObjects"),       QStringLiteral("controls"),
        QStringLiteral("webPublishItems"), QStringLiteral("tableParts"),   QStringLiteral("extLst")};
    return names;
}

/// Manual breaks before the rows (or columns) `lines`, beside the breaks the sheet has.
void addBreaks(Node &worksheet, Band::Axis axis, const std::vector<int> &lines)
{
    if (lines.empty())
        return;
    const bool rows = axis == Band::Axis::Rows;
    const QString name = rows ? QStringLiteral("rowBreaks") : QStringLiteral("colBreaks");
    Node *breaks = worksheet.child(name);
    if (!breaks) {
        const QStringList after = rows ? afterRowBreaks() : afterRowBreaks().mid(1);
        auto at = std::find_if(worksheet.children.begin(), worksheet.children.end(), [&](const Node &c) {
            return c.isElement() && after.contains(c.localName().toString());
        });
        breaks = &*worksheet.children.insert(at, Node::element(worksheet.sibling(name)));
    }
    QMap<int, Node> byId; // a break is numbered by the last row (column) before it
    for (Node &b : breaks->children)
        if (is(b, u"brk"))
            byId.insert(b.attribute(QStringLiteral("id")).toInt(), std::move(b));
    for (const int line : lines)
        if (!byId.contains(line - 1)) {
            Node b = Node::element(breaks->sibling(u"brk"));
            // A break across the whole sheet: a row break spans every column, a column break every row.
            b.attributes = {{QStringLiteral("id"), QString::number(line - 1)},
                            {QStringLiteral("max"), QString::number((rows ? MaxColumns : MaxRows) - 1)},
                            {QStringLiteral("man"), QStringLiteral("1")}};
            byId.insert(line - 1, std::move(b));
        }
    int manual = 0;
    breaks->children.clear();
    for (Node &b : byId) {
        manual += isTrue(b.attribute(QStringLiteral("man")));
        breaks->children.push_back(std::move(b));
    }
    breaks->setAttribute(QStringLiteral("count"), QString::number(breaks->children.size()));
    breaks->setAttribute(QStringLiteral("manualBreakCount"), QString::number(manual));
}

} // namespace

std::vector<int> breaksBefore(const std::vector<Block> &blocks, double pageHeight, double titleHeight)
{
    std::vector<int> breaks;
    double used = 0; // on the current page, below its title rows
    bool firstPage = true;
    for (const Block &b : blocks) {
        const double room = pageHeight - (firstPage ? 0 : titleHeight);
        if (used > 0 && (b.newPage || used + b.height > room)) {
            breaks.push_back(b.firstRow);
            firstPage = false;
            used = 0;
        } else if (b.newPage) {
            firstPage = false; // a page that a break of the sheet began
        }
        used += b.height;
    }
    return breaks;
}

std::optional<Area> spreadAcrossPages(Node &worksheet, const Band &positions, const PrintSetup &setup)
{
    Node *pageSetup = worksheet.child(u"pageSetup");
    if (positions.axis != Band::Axis::Columns || positions.copies < 1 || !pageSetup || !fittedToPage(worksheet)
        || number(pageSetup, QStringLiteral("fitToWidth"), 1) != 1
        || number(pageSetup, QStringLiteral("fitToHeight"), 1) != 0)
        return std::nullopt;
    const std::optional<QSizeF> page = printable(worksheet);
    const int firstCol = setup.printArea ? std::max(1, setup.printArea->col1) : 1;
    const int lastCol = setup.printArea ? setup.printArea->col2 : sheet::extent(worksheet, Band::Axis::Columns);
    const int positionsEnd = positions.first + positions.copies * positions.size(); // the column after them
    if (!page || positions.first < firstCol || positionsEnd - 1 > lastCol)
        return std::nullopt;
    const double digit = wideDigit(setup.defaultFontSize);
    // Column widths are rounded to a spreadsheet program's own units: a page is reckoned a
    // little narrower than it is.
    const double width = page->width() * 0.99;
    if (width / contentWidth(worksheet, firstCol, lastCol, digit) >= MinFittedScale)
        return std::nullopt;

    // Pages end only before a position's first column, or a column after the positions.
    std::vector<std::pair<int, double>> blocks; // first column, width in points at full size
    for (int c = positions.first; c < positionsEnd; c += positions.size())
        blocks.emplace_back(c, contentWidth(worksheet, c, c + positions.size() - 1, digit));
    for (int c = positionsEnd; c <= lastCol; ++c)
        blocks.emplace_back(c, contentWidth(worksheet, c, c, digit));
    const double titles = contentWidth(worksheet, firstCol, positions.first - 1, digit);
    const double room = page->width() / std::min(1.0, ReadablePoints / setup.defaultFontSize) - titles;
    std::vector<int> breaks;
    double used = 0, widest = 0;
    for (const auto &[col, w] : blocks) {
        if (used > 0 && used + w > room) {
            breaks.push_back(col);
            used = 0;
        }
        used += w;
        widest = std::max(widest, used);
    }
    // The scale that fills the fullest page: whole percent, as a spreadsheet program keeps it.
    const int percent = std::clamp(int(std::floor(100 * width / (titles + widest))), 10, 100);

    if (Node *sheetPr = worksheet.child(u"sheetPr"))
        if (Node *fit = sheetPr->child(u"pageSetUpPr"))
            fit->attributes.removeIf([](const auto &a) { return a.first == u"fitToPage"; });
    pageSetup->setAttribute(QStringLiteral("scale"), QString::number(percent));
    addBreaks(worksheet, Band::Axis::Columns, breaks);
    if (positions.first == firstCol)
        return std::nullopt;
    // A merged cell over the columns before the positions and on into them (the protocol's
    // title across the whole table) would centre its text over pages side by side: it keeps to
    // those columns, which print on every page.
    if (Node *merges = worksheet.child(u"mergeCells")) {
        std::erase_if(merges->children, [&](Node &m) {
            std::optional<Area> a = is(m, u"mergeCell") ? parseArea(m.attribute(QStringLiteral("ref"))) : std::nullopt;
            if (!a || a->col1 >= positions.first || a->col2 < positions.first)
                return false;
            a->col2 = positions.first - 1;
            m.setAttribute(QStringLiteral("ref"), areaText(*a));
            return a->row1 == a->row2 && a->col1 == a->col2; // one cell is no merge
        });
        const auto left = std::count_if(merges->children.begin(), merges->children.end(),
                                        [](const Node &m) { return is(m, u"mergeCell"); });
        merges->setAttribute(QStringLiteral("count"), QString::number(left));
        if (!left) // the element holds one merge at least
            std::erase_if(worksheet.children, [](const Node &c) { return is(c, u"mergeCells"); });
    }
    return Area{1, firstCol, MaxRows, positions.first - 1};
}

void keepCopiesTogether(Node &worksheet, const Band &band, const PrintSetup &setup)
{
    Node *data = worksheet.child(u"sheetData");
    if (band.axis != Band::Axis::Rows || band.size() < 2 || band.copies < 1 || !data)
        return;
    QMap<int, double> heights; // rows written with a height of their own, or hidden
    int lastRow = 0;
    for (const Node &row : data->children) {
        if (!is(row, u"row"))
            continue;
        const int r = row.attribute(QStringLiteral("r")).toInt();
        lastRow = std::max(lastRow, r);
        if (isTrue(row.attribute(QStringLiteral("hidden"))))
            heights.insert(r, 0);
        else if (row.hasAttribute(QStringLiteral("ht")))
            heights.insert(r, number(&row, QStringLiteral("ht"), 0));
    }
    const Area printed = setup.printArea.value_or(Area{1, 1, lastRow, sheet::extent(worksheet, Band::Axis::Columns)});
    const std::optional<double> pageHeight =
        printableHeight(worksheet, std::max(1, printed.col1), std::max(1, printed.col2), setup.defaultFontSize);
    if (!pageHeight)
        return;

    const double defaultHeight = number(worksheet.child(u"sheetFormatPr"), QStringLiteral("defaultRowHeight"), 15);
    const auto height = [&](int r) { return heights.value(r, defaultHeight); };
    QSet<int> brokenBefore;
    if (const Node *breaks = worksheet.child(u"rowBreaks"))
        for (const Node &b : breaks->children)
            if (is(b, u"brk"))
                brokenBefore.insert(b.attribute(QStringLiteral("id")).toInt() + 1);
    double titleHeight = 0;
    if (setup.titleRows)
        for (int r = setup.titleRows->row1; r <= setup.titleRows->row2; ++r)
            titleHeight += height(r);

    const int copiesEnd = band.first + band.copies * band.size(); // the first row below the copies
    std::vector<Block> blocks;
    for (int r = std::max(1, printed.row1); r <= printed.row2;) {
        const int rows = r >= band.first && r < copiesEnd ? band.size() - (r - band.first) % band.size() : 1;
        Block b{r, 0, brokenBefore.contains(r)};
        for (int k = 0; k < rows; ++k)
            b.height += height(r + k);
        blocks.push_back(b);
        r += rows;
    }
    // A spreadsheet program lays rows out in whole pixels and draws their borders: a page is
    // reckoned a little shorter than it is.
    addBreaks(worksheet, Band::Axis::Rows, breaksBefore(blocks, *pageHeight * 0.98, titleHeight));
}

} // namespace reports::pages
