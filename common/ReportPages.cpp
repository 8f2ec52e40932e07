#include "common/ReportPages.h"

#include "common/ReportSheet.h"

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

/// The sheet's column widths in points, from the width in digits of the default font. The
/// digit is taken narrow, so the width comes out no wider than a spreadsheet program makes it
/// and the fitted scale no smaller: pages are reckoned no longer than they print.
double contentWidth(Node &worksheet, int firstCol, int lastCol, double fontSize)
{
    const double digit = std::max(1.0, std::floor(fontSize * 96 / 72 / 2)) * 0.75; // pixels as points
    const Node *format = worksheet.child(u"sheetFormatPr");
    const double defaultWidth = number(format, QStringLiteral("defaultColWidth"),
                                       number(format, QStringLiteral("baseColWidth"), 8) + 0.43);
    QMap<int, double> widths;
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
                widths[c] = w;
        }
    double total = 0;
    for (int c = firstCol; c <= lastCol; ++c)
        total += widths.value(c, defaultWidth) * digit;
    return total;
}

/// The page's printable height in points of the sheet (its scale undone); nothing when the
/// sheet is fitted to a number of pages tall.
std::optional<double> printableHeight(Node &worksheet, int firstCol, int lastCol, double fontSize)
{
    const Node *setup = worksheet.child(u"pageSetup");
    const Node *margins = worksheet.child(u"pageMargins");
    const Node *sheetPr = worksheet.child(u"sheetPr");
    const Node *fit = sheetPr ? sheetPr->child(u"pageSetUpPr") : nullptr;
    const bool fitted = fit && isTrue(fit->attribute(QStringLiteral("fitToPage")));

    QSizeF page = paper(int(number(setup, QStringLiteral("paperSize"), 1)));
    if (setup && setup->attribute(QStringLiteral("orientation")) == u"landscape")
        page.transpose();
    const double width = page.width() - 72 * (number(margins, QStringLiteral("left"), 0.7)
                                              + number(margins, QStringLiteral("right"), 0.7));
    const double height = page.height() - 72 * (number(margins, QStringLiteral("top"), 0.75)
                                                + number(margins, QStringLiteral("bottom"), 0.75));
    double scale = 1;
    if (fitted) {
        if (number(setup, QStringLiteral("fitToHeight"), 1) != 0)
            return std::nullopt;
        if (number(setup, QStringLiteral("fitToWidth"), 1) != 0)
            scale = std::min(1.0, width / std::max(1.0, contentWidth(worksheet, firstCol, lastCol, fontSize)));
    } else {
        scale = std::clamp(number(setup, QStringLiteral("scale"), 100), 10.0, 400.0) / 100;
    }
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return height / scale;
}

/// Where `rowBreaks` goes among a worksheet's elements: before the first of these.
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

/// Manual breaks before `rows`, beside the breaks the sheet has.
void addBreaks(Node &worksheet, const std::vector<int> &rows)
{
    if (rows.empty())
        return;
    Node *breaks = worksheet.child(u"rowBreaks");
    if (!breaks) {
        auto at = std::find_if(worksheet.children.begin(), worksheet.children.end(), [](const Node &c) {
            return c.isElement() && afterRowBreaks().contains(c.localName().toString());
        });
        breaks = &*worksheet.children.insert(at, Node::element(worksheet.sibling(u"rowBreaks")));
    }
    QMap<int, Node> byId; // a break is numbered by the last row above it
    for (Node &b : breaks->children)
        if (is(b, u"brk"))
            byId.insert(b.attribute(QStringLiteral("id")).toInt(), std::move(b));
    for (const int row : rows)
        if (!byId.contains(row - 1)) {
            Node b = Node::element(breaks->sibling(u"brk"));
            b.attributes = {{QStringLiteral("id"), QString::number(row - 1)},
                            {QStringLiteral("max"), QString::number(MaxColumns - 1)},
                            {QStringLiteral("man"), QStringLiteral("1")}};
            byId.insert(row - 1, std::move(b));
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
    addBreaks(worksheet, breaksBefore(blocks, *pageHeight * 0.98, titleHeight));
}

} // namespace reports::pages
