// One worksheet of a report: preparing its cells, repeating a band, filling placeholders.
#include "report/ReportSheet.h"

#include <QHash>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>

#include <cmath>

namespace reports::sheet {

using xml::Node;

namespace {

// Any "{{...}}" with no brace inside it; built once and shared, used to count and to number
// placeholders.
const QRegularExpression &anyPlaceholder()
{
    static const QRegularExpression re(QStringLiteral(R"(\{\{[^{}]+\}\})"));
    return re;
}

// A field placeholder "{{name.field}}": group 1 is word characters up to the first dot, group 2
// the rest without braces or spaces, so "{{a.b.c}}" gives "a" and "b.c"; these two groups are what
// fillCell passes to the value callback.
const QRegularExpression &fieldPlaceholder()
{
    static const QRegularExpression re(QStringLiteral(R"(\{\{(\w+)\.([^{}\s]+)\}\})"));
    return re;
}

// Compares the local name only, so a prefixed element and a plain one both match.
bool is(const Node &n, QStringView local) { return n.isElement() && n.localName() == local; }

/// Calls `f(row, cell)` for every cell of the sheet.
template<class F> void forEachCell(Node &worksheet, F f)
{
    // Only direct `row` children of `sheetData`, and only their direct `c` children, are visited;
    // a sheet without `sheetData` has no cells.
    Node *data = worksheet.child(u"sheetData");
    if (!data)
        return;
    for (Node &row : data->children)
        if (is(row, u"row"))
            for (Node &cell : row.children)
                if (is(cell, u"c"))
                    f(row, cell);
}

// A cell without a readable "r" comes back as row 0, column 0; numberCells treats column 0 as "no
// position given".
CellRef position(const Node &cell)
{
    return parseCell(cell.attribute(QStringLiteral("r"))).value_or(CellRef{});
}

// The written reference is always relative (no '$'), since the '$' flags of the new CellRef keep
// their false defaults.
void setPosition(Node &cell, int row, int col)
{
    cell.setAttribute(QStringLiteral("r"), cellText({row, col}));
}

void setText(Node &e, const QString &text)
{
    // Every child goes, rich runs included; an empty text leaves the element empty rather than
    // holding an empty text node.
    e.children.clear();
    if (!text.isEmpty())
        e.children.push_back(Node::textNode(text));
}

/// The text elements of a string: its `<t>`, or the `<t>` of each rich text run (phonetic
/// runs are not part of the text).
std::vector<Node *> textRuns(Node &string)
{
    // The pointers lead into `string.children` and stop being valid once that vector is changed.
    std::vector<Node *> runs;
    for (Node &c : string.children) {
        if (is(c, u"t"))
            runs.push_back(&c);
        else if (is(c, u"r"))
            if (Node *t = c.child(u"t"))
                runs.push_back(t);
    }
    return runs;
}

QString plainText(Node &string)
{
    QString text;
    for (const Node *t : textRuns(string))
        text += t->innerText();
    return text;
}

// Counts non-overlapping matches from left to right.
int count(const QRegularExpression &re, const QString &text)
{
    int n = 0;
    for (auto it = re.globalMatch(text); it.hasNext(); it.next())
        ++n;
    return n;
}

/// A shared string's elements renamed into the cell's namespace prefix.
void renameInto(Node &n, const QString &prefix)
{
    // Recursive; text nodes keep no name, so only elements are renamed.
    if (!n.isElement())
        return;
    n.name = prefix + n.localName().toString();
    for (Node &c : n.children)
        renameInto(c, prefix);
}

// A placeholder cut across rich text runs (say runs "{{a." and "b}}") matches in the whole text
// but in no single run, so the run counts fall short; the string is then flattened to one `<t>`
// with the whole text, giving up the runs' formatting so fillCell can find the placeholder.
void makePlainWhenSplit(Node &string)
{
    const QString whole = plainText(string);
    int inRuns = 0;
    for (const Node *t : textRuns(string))
        inRuns += count(anyPlaceholder(), t->innerText());
    if (inRuns == count(anyPlaceholder(), whole))
        return;
    Node t = Node::element(string.sibling(u"t"));
    // Keeps leading and trailing spaces of the joined text.
    t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    setText(t, whole);
    string.children = {std::move(t)};
}

// Moves a cell's formula text; an empty formula text, as a shared formula's dependent has before
// unshareFormulas, is left as it is.
void moveCellFormula(Node &cell, const QString &ownSheet, const QString &bandSheet, const Band &band, int copy)
{
    Node *f = cell.child(u"f");
    if (!f)
        return;
    const QString text = f->innerText();
    if (!text.isEmpty())
        setText(*f, moveFormula(text, ownSheet, bandSheet, band, copy));
    const QString refName = QStringLiteral("ref"); // the cells of an array formula
    // The "ref" area is in the coordinates of the formula's own sheet, so it moves only when that
    // sheet is the one whose band was repeated; an area that maps to nothing keeps its old text.
    if (f->hasAttribute(refName) && ownSheet.compare(bandSheet, Qt::CaseInsensitive) == 0) {
        const std::optional<Area> area = parseArea(f->attribute(refName));
        const std::optional<Area> moved = !area ? std::nullopt
                                          : copy >= 0 ? band.mapAreaInCopy(*area, copy)
                                                      : band.mapAreaOnce(*area);
        if (moved)
            f->setAttribute(refName, areaText(*moved));
    }
}

/// Formulas of conditional formats and validations (extension lists are left alone).
void moveRuleFormulas(Node &n, const QString &ownSheet, const QString &bandSheet, const Band &band)
{
    // Walks the whole worksheet except cell data, which moveCellFormula handles, and extension
    // lists; `copy` is -1 because a rule formula belongs to no band copy.
    for (Node &c : n.children) {
        if (!c.isElement() || is(c, u"sheetData") || is(c, u"extLst"))
            continue;
        if (is(c, u"formula") || is(c, u"formula1") || is(c, u"formula2"))
            setText(c, moveFormula(c.innerText(), ownSheet, bandSheet, band, -1));
        else
            moveRuleFormulas(c, ownSheet, bandSheet, band);
    }
}

// Removes every child with that local name, not just the first.
void removeChild(Node &parent, QStringView local)
{
    std::erase_if(parent.children, [&](const Node &c) { return is(c, local); });
}

// Rebuilds the row list: rows of the band are taken out as templates, and all copies are inserted
// just before the first row beyond the band, or at the end if none lies beyond. Example: band 5–6
// with 3 copies gives rows 5,6,7,8,9,10 (template row r plus k times 2), and row 8 moves by growth
// 4 to 12; with 0 copies row 8 becomes 6.
void repeatRows(Node &data, const QString &sheet, const Band &band,
                const std::function<void(Node &, int)> &onCopy)
{
    std::vector<Node> rows, templateRows;
    bool placed = false;
    // Guarded by `placed` so the copies go in exactly once, whether triggered by the first later
    // row or by the call after the loop.
    const auto placeCopies = [&] {
        if (placed)
            return;
        placed = true;
        for (int k = 0; k < band.copies; ++k)
            for (const Node &t : templateRows) {
                Node row = t;
                const int r = t.attribute(QStringLiteral("r")).toInt() + k * band.size();
                row.setAttribute(QStringLiteral("r"), QString::number(r));
                for (Node &cell : row.children)
                    if (is(cell, u"c")) {
                        setPosition(cell, r, position(cell).col);
                        // Copy k's formulas are moved as seen from copy k, then `onCopy` gets the
                        // finished cell with its copy index.
                        moveCellFormula(cell, sheet, sheet, band, k);
                        onCopy(cell, k);
                    }
                rows.push_back(std::move(row));
            }
    };
    for (Node &row : data.children) {
        if (!is(row, u"row"))
            continue;
        // A row whose "r" cannot be read counts as row 0, before any band; numberCells gives every
        // row an "r".
        const int r = row.attribute(QStringLiteral("r")).toInt();
        if (r >= band.first && r <= band.last) {
            templateRows.push_back(std::move(row));
            continue;
        }
        if (r > band.last) {
            placeCopies();
            row.setAttribute(QStringLiteral("r"), QString::number(r + band.growth()));
        }
        for (Node &cell : row.children)
            if (is(cell, u"c")) {
                // Rows before the band keep their number but still have each cell's "r" rewritten
                // and their formulas moved, since they may refer to rows below the band.
                setPosition(cell, r > band.last ? r + band.growth() : r, position(cell).col);
                moveCellFormula(cell, sheet, sheet, band, -1);
            }
        rows.push_back(std::move(row));
    }
    placeCopies();
    data.children = std::move(rows);
}

// Does per row what repeatRows does per sheet: cells in band columns become templates, copy k of
// column c lands at c + k·size, and cells to the right shift by the growth; a row with no band
// cell gets no copies.
void repeatColumns(Node &data, const QString &sheet, const Band &band,
                   const std::function<void(Node &, int)> &onCopy)
{
    for (Node &row : data.children) {
        if (!is(row, u"row"))
            continue;
        const int r = row.attribute(QStringLiteral("r")).toInt();
        std::vector<Node> cells, templateCells, others;
        bool placed = false;
        const auto placeCopies = [&] {
            if (placed)
                return;
            placed = true;
            for (int k = 0; k < band.copies; ++k)
                for (const Node &t : templateCells) {
                    Node cell = t;
                    setPosition(cell, r, position(t).col + k * band.size());
                    moveCellFormula(cell, sheet, sheet, band, k);
                    onCopy(cell, k);
                    cells.push_back(std::move(cell));
                }
        };
        for (Node &cell : row.children) {
            // Non-cell elements of a row are set aside and put back after all cells; text nodes
            // between cells are dropped.
            if (!is(cell, u"c")) {
                if (cell.isElement())
                    others.push_back(std::move(cell));
                continue;
            }
            const int col = position(cell).col;
            if (col >= band.first && col <= band.last) {
                templateCells.push_back(std::move(cell));
                continue;
            }
            if (col > band.last) {
                placeCopies();
                setPosition(cell, r, col + band.growth());
            }
            moveCellFormula(cell, sheet, sheet, band, -1);
            cells.push_back(std::move(cell));
        }
        placeCopies();
        std::move(others.begin(), others.end(), std::back_inserter(cells));
        row.children = std::move(cells);
        row.removeAttribute(QStringLiteral("spans")); // a hint of the row's columns, now stale
    }
}

// A merge inside the band gives one merge per copy, others stretch or move; results of a single
// cell and refs that do not parse are dropped, and the count is rewritten to match.
void repeatMerges(Node &worksheet, const Band &band)
{
    Node *merges = worksheet.child(u"mergeCells");
    if (!merges)
        return;
    std::vector<Node> kept;
    for (const Node &m : merges->children) {
        if (!is(m, u"mergeCell"))
            continue;
        const std::optional<Area> area = parseArea(m.attribute(QStringLiteral("ref")));
        if (!area)
            continue;
        for (const Area &a : band.mapArea(*area))
            if (a.row1 != a.row2 || a.col1 != a.col2) {
                Node copy = m;
                copy.setAttribute(QStringLiteral("ref"), areaText(a));
                kept.push_back(std::move(copy));
            }
    }
    merges->setAttribute(QStringLiteral("count"), QString::number(kept.size()));
    merges->children = std::move(kept);
    if (merges->children.empty())
        removeChild(worksheet, u"mergeCells");
}

// A space-separated list of areas; a part that does not parse is kept verbatim, an area that is
// gone adds nothing, so the result can be empty.
QString mapSqref(const QString &sqref, const Band &band)
{
    QStringList areas;
    for (const QString &part : sqref.split(u' ', Qt::SkipEmptyParts)) {
        const std::optional<Area> area = parseArea(part);
        if (!area)
            areas << part;
        else
            for (const Area &a : band.mapArea(*area))
                areas << areaText(a);
    }
    return areas.join(u' ');
}

/// Conditional formats, validations and ignored-error marks cover the copies of their band
/// cells; one that covered only cells now gone is removed.
void repeatRanges(Node &n, const Band &band)
{
    const QString sqref = QStringLiteral("sqref");
    std::erase_if(n.children, [&](Node &c) {
        if (!(is(c, u"conditionalFormatting") || is(c, u"dataValidation") || is(c, u"ignoredError")))
            return false;
        c.setAttribute(sqref, mapSqref(c.attribute(sqref), band));
        return c.attribute(sqref).isEmpty();
    });
    for (Node &c : n.children)
        if (is(c, u"dataValidations") || is(c, u"ignoredErrors")) {
            repeatRanges(c, band);
            if (c.hasAttribute(QStringLiteral("count")))
                c.setAttribute(QStringLiteral("count"), QString::number(std::count_if(
                                                            c.children.begin(), c.children.end(),
                                                            [](const Node &e) { return e.isElement(); })));
        }
    std::erase_if(n.children, [](const Node &c) {
        return (is(c, u"dataValidations") || is(c, u"ignoredErrors"))
               && std::none_of(c.children.begin(), c.children.end(), [](const Node &e) { return e.isElement(); });
    });
}

/// A page break follows the row or column it is numbered by.
void moveBreaks(Node &worksheet, const Band &band)
{
    // Only the breaks along the band's own axis move; breaks of the other axis keep their numbers.
    const QStringView name = band.axis == Band::Axis::Rows ? u"rowBreaks" : u"colBreaks";
    Node *breaks = worksheet.child(name);
    if (!breaks)
        return;
    std::vector<Node> kept;
    int manual = 0;
    for (Node &b : breaks->children) {
        if (!is(b, u"brk"))
            continue;
        // Mapped with the End role from outside the band, so by the header's rule a break on a
        // band row follows the last copy; a break whose row or column is gone is dropped.
        const std::optional<int> id = band.map(b.attribute(QStringLiteral("id")).toInt(), Band::Role::End, -1);
        if (!id)
            continue;
        b.setAttribute(QStringLiteral("id"), QString::number(*id));
        // Counts breaks marked manual, written as "1" or "true", for "manualBreakCount".
        manual += b.attribute(QStringLiteral("man")) == u"1" || b.attribute(QStringLiteral("man")) == u"true";
        kept.push_back(std::move(b));
    }
    breaks->setAttribute(QStringLiteral("count"), QString::number(kept.size()));
    if (breaks->hasAttribute(QStringLiteral("manualBreakCount")))
        breaks->setAttribute(QStringLiteral("manualBreakCount"), QString::number(manual));
    breaks->children = std::move(kept);
    if (breaks->children.empty())
        removeChild(worksheet, name);
}

/// Column widths and styles: those of the block repeated, those to its right moved.
void repeatWidths(Node &worksheet, const Band &band)
{
    // Expands every `col` run into one entry per column, min clamped to 1 and max to the sheet's
    // last column, so a later run overlapping an earlier one wins for the shared columns.
    Node *cols = worksheet.child(u"cols");
    if (!cols)
        return;
    using Attributes = QList<QPair<QString, QString>>;
    QMap<int, Attributes> widths;
    for (const Node &col : cols->children) {
        if (!is(col, u"col"))
            continue;
        Attributes rest = col.attributes;
        rest.removeIf([](const auto &a) { return a.first == u"min" || a.first == u"max"; });
        const int from = std::max(1, col.attribute(QStringLiteral("min")).toInt());
        const int to = std::min(MaxColumns, col.attribute(QStringLiteral("max")).toInt());
        for (int c = from; c <= to; ++c)
            widths[c] = rest;
    }
    // Columns before the band keep their place, each band column is repeated once per copy, later
    // ones shift by the growth. Example: band 3–4 with 2 copies puts column 3's settings at 3 and
    // 5, column 4's at 4 and 6, and column 5's at 7.
    QMap<int, Attributes> moved;
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        const int c = it.key();
        if (c < band.first)
            moved[c] = it.value();
        else if (c <= band.last)
            for (int k = 0; k < band.copies; ++k)
                moved[c + k * band.size()] = it.value();
        else
            moved[c + band.growth()] = it.value();
    }
    std::vector<Node> runs;
    int runEnd = 0;
    // The map is ordered, so the loop stops at the first column pushed past the sheet's end and
    // drops the rest.
    for (auto it = moved.cbegin(); it != moved.cend() && it.key() <= MaxColumns; ++it) {
        // Neighbouring columns with equal settings join one run; `mid(2)` skips the "min" and
        // "max" pairs that this loop always places first.
        if (!runs.empty() && it.key() == runEnd + 1 && runs.back().attributes.mid(2) == it.value()) {
            runEnd = it.key();
            runs.back().setAttribute(QStringLiteral("max"), QString::number(runEnd));
            continue;
        }
        Node col = Node::element(cols->sibling(u"col"));
        col.attributes = {{QStringLiteral("min"), QString::number(it.key())},
                          {QStringLiteral("max"), QString::number(it.key())}};
        col.attributes += it.value();
        runs.push_back(std::move(col));
        runEnd = it.key();
    }
    cols->children = std::move(runs);
    if (cols->children.empty())
        removeChild(worksheet, u"cols");
}

// Booleans and all other types are not numbers; a double counts only when finite, so NaN and
// infinities are written as text.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Float:
        return true;
    case QMetaType::Double:
        return std::isfinite(v.toDouble());
    default:
        return false;
    }
}

/// A number as a cell stores it: integers exactly, reals in the shortest text that reads back.
QString numberText(const QVariant &v)
{
    // Shortest round-trip form, so 0.1 is written "0.1" and not with seventeen digits.
    return v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest)
                                           : v.toString();
}

/// A value as text in a cell: characters a workbook part cannot hold are dropped, and a literal
/// "_xHHHH_", which a spreadsheet program reads as an escaped character, has its '_' escaped.
QString valueText(const QVariant &v)
{
    // Keeps tab, line feed, carriage return and the other characters XML 1.0 allows, plus complete
    // surrogate pairs; a lone surrogate is dropped.
    const QString raw = v.typeId() == QMetaType::Double ? numberText(v) : v.toString();
    QString text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char32_t c = raw[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < raw.size() && raw[i + 1].isLowSurrogate()) {
            text += raw[i];
            text += raw[++i];
            continue;
        }
        if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD))
            text += raw[i];
    }
    static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    // Example: "_x0041_" becomes "_x005F_x0041_", which reads back as the literal "_x0041_".
    return text.replace(escapeLike, QStringLiteral("_x005F_\\1"));
}

// Acts on the first `is` child only: replaced by `replacement`, or removed when there is none; a
// cell without one is left alone.
void replaceString(Node &cell, std::optional<Node> replacement)
{
    for (auto it = cell.children.begin(); it != cell.children.end(); ++it)
        if (is(*it, u"is")) {
            if (replacement)
                *it = std::move(*replacement);
            else
                cell.children.erase(it);
            return;
        }
}

} // namespace

// Gives every row an "r" (one past the previous row when missing or not positive) and every cell
// an "r" made from its row number and its column, or one past the previous cell's column when none
// is given; the column count restarts in each row.
void numberCells(Node &worksheet)
{
    Node *data = worksheet.child(u"sheetData");
    if (!data)
        return;
    int previousRow = 0;
    for (Node &row : data->children) {
        if (!is(row, u"row"))
            continue;
        int r = row.attribute(QStringLiteral("r")).toInt();
        if (r <= 0)
            r = previousRow + 1;
        row.setAttribute(QStringLiteral("r"), QString::number(r));
        previousRow = r;
        int previousCol = 0;
        for (Node &cell : row.children)
            if (is(cell, u"c")) {
                const int given = position(cell).col;
                const int col = given ? given : previousCol + 1;
                setPosition(cell, r, col);
                previousCol = col;
            }
    }
}

// Turns each cell whose text holds "{{" into an inline string, so numbering and filling work on
// the cell's own copy; a shared string used by other cells stays untouched.
void inlinePlaceholders(Node &worksheet, const std::vector<Node> &sharedStrings)
{
    const QString type = QStringLiteral("t");
    const QString placeholderMark = QStringLiteral("{{");
    forEachCell(worksheet, [&](Node &, Node &cell) {
        const QString t = cell.attribute(type);
        const QString prefix = cell.sibling(u"");
        std::optional<Node> string;
        if (t == u"s") {
            const Node *v = cell.child(u"v");
            bool ok = false;
            // No `v`, a non-numeric index, a negative one or one past the table all leave the cell
            // as it is.
            const qsizetype index = v ? v->innerText().trimmed().toLongLong(&ok) : -1;
            if (ok && index >= 0 && index < qsizetype(sharedStrings.size())
                && sharedStrings[std::size_t(index)].innerText().contains(placeholderMark)) {
                string = sharedStrings[std::size_t(index)];
                renameInto(*string, prefix);
                string->name = prefix + QStringLiteral("is");
            }
        } else if (t == u"str" && !cell.child(u"f") && cell.child(u"v")
                   && cell.child(u"v")->innerText().contains(placeholderMark)) {
            string = Node::element(prefix + QStringLiteral("is"));
            Node text = Node::element(prefix + QStringLiteral("t"));
            setText(text, cell.child(u"v")->innerText());
            string->children.push_back(std::move(text));
        } else if (t == u"inlineStr" && cell.child(u"is")) {
            // An inline string already belongs to the cell; it only needs split placeholders
            // joined.
            makePlainWhenSplit(*cell.child(u"is"));
            return;
        }
        if (!string)
            return;
        makePlainWhenSplit(*string);
        removeChild(cell, u"v");
        cell.children.push_back(std::move(*string));
        cell.setAttribute(type, QStringLiteral("inlineStr"));
    });
}

// Two passes: the first records each shared formula's master text and cell by its "si"; the second
// writes into every dependent the master's text offset by its distance from the master (a master
// at B2 with "A1*2" gives "A3*2" at B4), then drops "t", "ref" and "si" so every cell holds its
// own formula, which moveCellFormula skips while empty.
void unshareFormulas(Node &worksheet)
{
    struct Master
    {
        CellRef at;
        QString text;
    };
    QHash<QString, Master> masters;
    const QString si = QStringLiteral("si"), t = QStringLiteral("t");
    forEachCell(worksheet, [&](Node &, Node &cell) {
        const Node *f = cell.child(u"f");
        // With two masters of one "si", the later one in sheet order wins.
        if (f && f->attribute(t) == u"shared" && !f->innerText().isEmpty())
            masters.insert(f->attribute(si), {position(cell), f->innerText()});
    });
    forEachCell(worksheet, [&](Node &, Node &cell) {
        Node *f = cell.child(u"f");
        if (!f || f->attribute(t) != u"shared")
            return;
        if (f->innerText().isEmpty()) {
            const auto master = masters.constFind(f->attribute(si));
            if (master == masters.cend()) { // a dependent without its master: keep the value only
                removeChild(cell, u"f");
                return;
            }
            const CellRef at = position(cell);
            setText(*f, offsetFormula(master->text, at.row - master->at.row, at.col - master->at.col));
        }
        for (const char *name : {"t", "ref", "si"})
            f->removeAttribute(QString::fromLatin1(name));
    });
}

// The largest row or column number used by a cell or reached by a merged area; 0 for an empty
// sheet.
int extent(Node &worksheet, Band::Axis axis)
{
    int most = 0;
    const bool rows = axis == Band::Axis::Rows;
    forEachCell(worksheet, [&](Node &, Node &cell) {
        const CellRef at = position(cell);
        most = std::max(most, rows ? at.row : at.col);
    });
    if (const Node *merges = worksheet.child(u"mergeCells"))
        for (const Node &m : merges->children)
            if (const std::optional<Area> a = parseArea(m.attribute(QStringLiteral("ref"))))
                most = std::max(most, rows ? a->row2 : a->col2);
    return most;
}

// The band's sheet is both the formulas' own sheet and the band's sheet; column widths are rebuilt
// only for a column band, since row settings travel on the copied `row` elements.
void repeatBand(Worksheet &sheet, const Band &band, const std::function<void(Node &cell, int copy)> &onCopy)
{
    Node &ws = sheet.root();
    if (Node *data = ws.child(u"sheetData")) {
        if (band.axis == Band::Axis::Rows)
            repeatRows(*data, sheet.name, band, onCopy);
        else
            repeatColumns(*data, sheet.name, band, onCopy);
    }
    repeatMerges(ws, band);
    repeatRanges(ws, band);
    moveRuleFormulas(ws, sheet.name, sheet.name, band);
    moveBreaks(ws, band);
    if (band.axis == Band::Axis::Columns)
        repeatWidths(ws, band);
}

// For a sheet whose formulas may point at the band of `bandSheet`: every formula is moved as from
// outside the band, copy -1.
void moveReferences(Worksheet &sheet, const QString &bandSheet, const Band &band)
{
    forEachCell(sheet.root(), [&](Node &, Node &cell) { moveCellFormula(cell, sheet.name, bandSheet, band, -1); });
    moveRuleFormulas(sheet.root(), sheet.name, bandSheet, band);
}

// Inside each placeholder '#' becomes `number`: with 3, "{{#}}" becomes "3" and "{{item#.name}}"
// becomes "{{item3.name}}"; text outside placeholders keeps its '#'. Only inline strings are
// touched, so this needs inlinePlaceholders first.
void numberPlaceholders(Node &cell, int number)
{
    Node *string = cell.attribute(QStringLiteral("t")) == u"inlineStr" ? cell.child(u"is") : nullptr;
    if (!string)
        return;
    const QString digits = QString::number(number);
    for (Node *t : textRuns(*string)) {
        QString text = t->innerText();
        if (!text.contains(u'#'))
            continue;
        QString out;
        qsizetype from = 0;
        for (auto it = anyPlaceholder().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString placeholder = m.captured();
            out += QStringView(text).mid(from, m.capturedStart() - from);
            out += placeholder == u"{{#}}" ? digits : QString(placeholder).replace(u'#', digits);
            from = m.capturedEnd();
        }
        out += QStringView(text).mid(from);
        setText(*t, out);
    }
}

// A text that is exactly one field placeholder with a numeric value turns the cell into a number
// ("{{row.qty}}" with 5 becomes `<v>5</v>`, with no "t"); otherwise each run's placeholders are
// replaced by their text, and one whose value is nothing stays as written.
void fillCell(Node &cell, const PlaceholderValue &value)
{
    Node *string = cell.attribute(QStringLiteral("t")) == u"inlineStr" ? cell.child(u"is") : nullptr;
    if (!string)
        return;
    const std::vector<Node *> runs = textRuns(*string);
    const QString whole = plainText(*string);
    const QRegularExpressionMatch alone = fieldPlaceholder().match(whole);
    if (alone.hasMatch() && alone.capturedStart() == 0 && alone.capturedLength() == whole.size()) {
        // When the value is not a number, the run loop below asks `value` for the same placeholder
        // again.
        const std::optional<QVariant> v = value(alone.captured(1), alone.captured(2));
        if (v && isNumber(*v)) {
            Node number = Node::element(cell.sibling(u"v"));
            setText(number, numberText(*v));
            replaceString(cell, std::move(number));
            cell.removeAttribute(QStringLiteral("t"));
            return;
        }
    }
    bool changed = false;
    for (Node *t : runs) {
        const QString text = t->innerText();
        QString out;
        qsizetype from = 0;
        for (auto it = fieldPlaceholder().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const std::optional<QVariant> v = value(m.captured(1), m.captured(2));
            if (!v)
                continue;
            out += QStringView(text).mid(from, m.capturedStart() - from);
            out += valueText(*v);
            from = m.capturedEnd();
        }
        // `from` moves past zero only after a replacement, so an untouched run keeps its text and
        // attributes.
        if (from == 0)
            continue;
        out += QStringView(text).mid(from);
        setText(*t, out);
        if (!out.isEmpty() && (out.front().isSpace() || out.back().isSpace()))
            t->setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        changed = true;
    }
    if (changed && plainText(*string).isEmpty()) { // nothing to show: a blank cell keeps its style
        replaceString(cell, std::nullopt);
        cell.removeAttribute(QStringLiteral("t"));
    }
}

// The dimension becomes the box around all cells, for example cells B2 and D7 give "B2:D7"; the
// start values lie beyond the sheet so the first cell sets every edge.
void updateDimension(Node &worksheet)
{
    Node *dimension = worksheet.child(u"dimension");
    if (!dimension)
        return;
    Area used{MaxRows + 1, MaxColumns + 1, 0, 0};
    forEachCell(worksheet, [&](Node &, Node &cell) {
        const CellRef at = position(cell);
        used = {std::min(used.row1, at.row), std::min(used.col1, at.col), std::max(used.row2, at.row),
                std::max(used.col2, at.col)};
    });
    // No cell at all leaves `row2` at 0, written as "A1".
    dimension->setAttribute(QStringLiteral("ref"), used.row2 ? areaText(used) : QStringLiteral("A1"));
}

} // namespace reports::sheet
