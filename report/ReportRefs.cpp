// Cell references and their moves when a band of rows or columns is repeated.
#include "report/ReportRefs.h"

namespace reports {

namespace {

// Only ASCII letters count, so a non-Latin letter never starts a column name.
bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

/// Letters of a column ("A".."XFD") to its number; 0 for anything else.
int columnNumber(QStringView letters)
{
    // At most three letters, read in base 26 with A as 1: "Z" is 26, "AA" is 27 and "XFD" is
    // 16384. Any result above MaxColumns gives 0.
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int col = 0;
    for (const QChar c : letters) {
        if (!isAsciiLetter(c))
            return 0;
        col = col * 26 + (c.toUpper().unicode() - 'A' + 1);
    }
    return col <= MaxColumns ? col : 0;
}

/// Digits of a row to its number; 0 for anything else.
int rowNumber(QStringView digits)
{
    // A leading zero is rejected, so "A01" is no reference. Seven digits at most keeps the number
    // within int before it is checked against MaxRows.
    if (digits.isEmpty() || digits.size() > 7 || digits.front() == u'0')
        return 0;
    int row = 0;
    for (const QChar c : digits) {
        if (!isDigit(c))
            return 0;
        row = row * 10 + (c.unicode() - '0');
    }
    return row <= MaxRows ? row : 0;
}

/// A cell, a lone row ("$12") or a lone column ("$A") of a range's end.
std::optional<CellRef> parsePart(QStringView text)
{
    // Returns a cell ("$A$1"), a row only (col 0, as in "$12") or a column only (row 0, as in
    // "A"). Any leftover character after the digits fails: "A1B" makes rowNumber fail and gives
    // nullopt.
    CellRef ref;
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'$') {
        ref.colAbsolute = true;
        ++i;
    }
    const qsizetype lettersFrom = i;
    while (i < text.size() && isAsciiLetter(text[i]))
        ++i;
    const QStringView letters = text.mid(lettersFrom, i - lettersFrom);
    if (letters.isEmpty()) { // a row: its '$' was read as the column's
        ref.rowAbsolute = ref.colAbsolute;
        ref.colAbsolute = false;
        ref.row = rowNumber(text.mid(i));
        return ref.row ? std::optional(ref) : std::nullopt;
    }
    ref.col = columnNumber(letters);
    if (!ref.col)
        return std::nullopt;
    if (i == text.size())
        return ref; // a column
    if (text[i] == u'$') {
        ref.rowAbsolute = true;
        ++i;
    }
    ref.row = rowNumber(text.mid(i));
    return ref.row ? std::optional(ref) : std::nullopt;
}

// A part is a cell only when both its row and its column are set.
bool isCell(const CellRef &r) { return r.row && r.col; }

/// Characters of a name, a sheet name without quotes, a number or a reference.
bool isNameChar(QChar c)
{
    // '$' and '.' belong to names, so "$A$1", "Sheet1" and "1.5" are each read as one token.
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$' || c == u'\\';
}

// Moves only the part's index along the band's axis; the other index stays. Fails when Band::map
// puts the index outside the sheet or drops it.
std::optional<CellRef> mapPart(CellRef ref, const Band &band, Band::Role role, int copy)
{
    int &index = band.axis == Band::Axis::Rows ? ref.row : ref.col;
    if (index == 0) // a whole column seen by a band of rows, or the other way round
        return ref;
    const std::optional<int> moved = band.map(index, role, copy);
    if (!moved)
        return std::nullopt;
    index = *moved;
    return ref;
}

// Shifts relative parts only; a '$' part stays. A result off the sheet fails: A1 moved up one row
// has row 0, and offsetFormula writes "#REF!".
std::optional<CellRef> offsetPart(CellRef ref, int rows, int cols)
{
    if (ref.row && !ref.rowAbsolute)
        ref.row += rows;
    if (ref.col && !ref.colAbsolute)
        ref.col += cols;
    if ((ref.row && (ref.row < 1 || ref.row > MaxRows)) || (ref.col && (ref.col < 1 || ref.col > MaxColumns)))
        return std::nullopt;
    return ref;
}

} // namespace

// Lone rows or columns are rejected: "12" and "A" are not cells.
std::optional<CellRef> parseCell(QStringView text)
{
    const std::optional<CellRef> ref = parsePart(text);
    return ref && isCell(*ref) ? ref : std::nullopt;
}

// Base 26 without a zero digit. 28 gives 'B' from (27 % 26), then col becomes 27 / 26 = 1, which
// gives 'A', so the result is "AB". 0 gives an empty name.
QString columnName(int col)
{
    QString name;
    for (; col > 0; col = (col - 1) / 26)
        name.prepend(QChar(u'A' + (col - 1) % 26));
    return name;
}

// A zero row or column is left out, so row-only and column-only parts print as "$12" or "$A".
QString cellText(const CellRef &ref)
{
    QString text;
    if (ref.col)
        text += (ref.colAbsolute ? QStringLiteral("$") : QString()) + columnName(ref.col);
    if (ref.row)
        text += (ref.rowAbsolute ? QStringLiteral("$") : QString()) + QString::number(ref.row);
    return text;
}

// Both ends must be cells and the corners are put in order, so "B5:A1" gives A1:B5. A single cell
// is a one-cell area. '$' marks are not kept.
std::optional<Area> parseArea(QStringView text)
{
    const qsizetype colon = text.indexOf(u':');
    const std::optional<CellRef> a = parseCell(colon < 0 ? text : text.left(colon));
    const std::optional<CellRef> b = colon < 0 ? a : parseCell(text.mid(colon + 1));
    if (!a || !b)
        return std::nullopt;
    return Area{std::min(a->row, b->row), std::min(a->col, b->col), std::max(a->row, b->row),
                std::max(a->col, b->col)};
}

QString areaText(const Area &area)
{
    // Prints no '$'; an area of one cell prints as that cell alone.
    const QString first = cellText({area.row1, area.col1});
    return area.row1 == area.row2 && area.col1 == area.col2 ? first : first + u':' + cellText({area.row2, area.col2});
}

// An index past `last` moves by growth(). An index inside the band moves into copy `copy` when one
// is given. Without a copy, an End index goes by growth(), or to first - 1 when there are no
// copies. With no copies, a Start index goes to `first` and a Single index is dropped. A Start or
// Single index with copies stays where it is. Any result outside 1..limit() is dropped.
std::optional<int> Band::map(int index, Role role, int copy) const
{
    int moved = index;
    if (index > last)
        moved = index + growth();
    else if (index >= first) {
        if (copy >= 0)
            moved = index + copy * size();
        else if (role == Role::End)
            moved = copies ? index + growth() : first - 1;
        else if (!copies)
            return role == Role::Start ? std::optional(first) : std::nullopt;
    }
    return moved >= 1 && moved <= limit() ? std::optional(moved) : std::nullopt;
}

namespace {

// Returns a reference to the area's lower bound on the band's axis, so callers can assign through
// it.
int &low(Area &a, Band::Axis axis) { return axis == Band::Axis::Rows ? a.row1 : a.col1; }
int &high(Area &a, Band::Axis axis) { return axis == Band::Axis::Rows ? a.row2 : a.col2; }

} // namespace

// An area wholly inside the band gives one area per copy it can be mapped into, and none when
// there are no copies. Any other area is mapped once, or dropped.
QList<Area> Band::mapArea(const Area &area) const
{
    Area a = area;
    if (low(a, axis) >= first && high(a, axis) <= last) {
        QList<Area> copiesOf;
        for (int k = 0; k < copies; ++k)
            if (const std::optional<Area> c = mapAreaInCopy(area, k))
                copiesOf << *c;
        return copiesOf;
    }
    const std::optional<Area> once = mapAreaOnce(area);
    return once ? QList<Area>{*once} : QList<Area>{};
}

// The Start and End roles stretch an area that reaches into the band over all copies. An area that
// maps to a start after its end, as an area inside a band with no copies does, is dropped.
std::optional<Area> Band::mapAreaOnce(const Area &area) const
{
    Area a = area;
    const std::optional<int> from = map(low(a, axis), Role::Start, -1);
    const std::optional<int> to = map(high(a, axis), Role::End, -1);
    if (!from || !to || *from > *to)
        return std::nullopt;
    low(a, axis) = *from;
    high(a, axis) = *to;
    return a;
}

// Both ends move into the same copy, so their order cannot flip and is not checked.
std::optional<Area> Band::mapAreaInCopy(const Area &area, int copy) const
{
    Area a = area;
    const std::optional<int> from = map(low(a, axis), Role::Start, copy);
    const std::optional<int> to = map(high(a, axis), Role::End, copy);
    if (!from || !to)
        return std::nullopt;
    low(a, axis) = *from;
    high(a, axis) = *to;
    return a;
}

// Scans the formula token by token. A sheet qualifier is held back until the token after it, so a
// reference can carry its sheet. Every other token is copied unchanged. Because the qualifier text
// is written before a reference's replacement, a dropped reference reads "Sheet1!#REF!".
QString rewriteFormula(const QString &formula,
                       const std::function<std::optional<FormulaRef>(const FormulaRef &)> &change)
{
    QString out;
    out.reserve(formula.size());
    const qsizetype n = formula.size();
    qsizetype i = 0;

    // The sheet qualifier read just before the reference that follows it.
    QString qualifierText, sheet;
    // `qualified`: a qualifier is waiting. `external`: that qualifier came right after a bracketed
    // workbook index. `afterBook`: the previous token was such a bracket group.
    bool qualified = false, external = false, afterBook = false;

    const auto readName = [&](qsizetype from) {
        qsizetype end = from;
        while (end < n && isNameChar(formula[end]))
            ++end;
        return end;
    };
    const auto flushQualifier = [&] {
        out += qualifierText;
        qualifierText.clear();
        qualified = false;
    };

    while (i < n) {
        const QChar c = formula[i];
        // A quote met after a qualifier is not read as a quoted sheet name here; it falls through
        // as an ordinary character.
        if (c == u'"' || (c == u'\'' && !qualified)) {
            // A string, or a quoted sheet name: up to the closing quote, a doubled one inside.
            qsizetype end = i + 1;
            while (end < n) {
                if (formula[end] == c) {
                    if (end + 1 < n && formula[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            // Past the closing quote; an unclosed string takes the rest of the formula.
            end = std::min(end + 1, n);
            if (c == u'\'' && end < n && formula[end] == u'!') {
                qualifierText = formula.mid(i, end + 1 - i);
                // Strips the outer quotes and undoubles inner ones, so 'It''s'!A1 names the sheet
                // It's.
                sheet = formula.mid(i + 1, end - i - 2).replace(QLatin1String("''"), QLatin1String("'"));
                qualified = true;
                external = afterBook;
                afterBook = false;
                i = end + 1;
                continue;
            }
            flushQualifier(); // text written after a sheet name is kept whatever it is
            out += QStringView(formula).mid(i, end - i);
            i = end;
            afterBook = false;
            continue;
        }
        if (c == u'[') {
            // A workbook index ("[1]Sheet!A1") or a structured reference: copied as it is.
            int depth = 0;
            qsizetype end = i;
            for (; end < n; ++end) {
                if (formula[end] == u'[')
                    ++depth;
                else if (formula[end] == u']' && --depth == 0)
                    break;
            }
            end = std::min(end + 1, n);
            flushQualifier();
            out += QStringView(formula).mid(i, end - i);
            afterBook = true;
            i = end;
            continue;
        }
        if (c == u'#') { // an error value such as #REF! or #N/A
            qsizetype end = i + 1;
            while (end < n && (formula[end].isLetterOrNumber() || formula[end] == u'/' || formula[end] == u'_'))
                ++end;
            // Takes the closing mark of values like #REF! and #NAME?.
            if (end < n && (formula[end] == u'!' || formula[end] == u'?'))
                ++end;
            flushQualifier();
            out += QStringView(formula).mid(i, end - i);
            i = end;
            continue;
        }
        // Operators, commas and spaces pass through; they end any pending qualifier and workbook
        // index.
        if (!isNameChar(c)) {
            flushQualifier();
            out += c;
            ++i;
            afterBook = false;
            continue;
        }

        const qsizetype end = readName(i);
        const QStringView token = QStringView(formula).mid(i, end - i);
        if (end < n && formula[end] == u'!' && !qualified) {
            qualifierText = formula.mid(i, end + 1 - i);
            sheet = token.toString();
            qualified = true;
            external = afterBook;
            afterBook = false;
            i = end + 1;
            continue;
        }
        afterBook = false;

        std::optional<FormulaRef> ref;
        qsizetype refEnd = end;
        // A name before '(' is a function even when it reads as a cell, as LOG10( does.
        if (end >= n || formula[end] != u'(') { // not a function's name
            const std::optional<CellRef> first = parsePart(token);
            std::optional<CellRef> second;
            // Only same-kind pairs such as "A1:B2", "1:3" and "A:C" form a range. For "A1:C" only
            // A1 is taken, and ":C" is copied as text.
            if (first && end < n && formula[end] == u':') {
                const qsizetype end2 = readName(end + 1);
                second = parsePart(QStringView(formula).mid(end + 1, end2 - end - 1));
                // Both ends of one kind: cells, rows or columns.
                if (second && (bool(second->row) == bool(first->row)) && (bool(second->col) == bool(first->col)))
                    refEnd = end2;
                else
                    second.reset();
            }
            // A lone row or column part is no reference, so a number such as 12 stays a number.
            if (first && (second || isCell(*first)))
                ref = FormulaRef{qualified ? sheet : QString(), qualified && external, *first, second};
        }
        if (!ref) {
            flushQualifier();
            out += token;
            i = end;
            continue;
        }
        const std::optional<FormulaRef> moved = change(*ref);
        flushQualifier();
        // A dropped reference becomes "#REF!". An unchanged one keeps its original text, including
        // case and '$' marks. A changed one is written anew from its parts.
        if (!moved)
            out += QLatin1String("#REF!");
        else if (*moved == *ref)
            out += QStringView(formula).mid(i, refEnd - i);
        else
            out += cellText(moved->first) + (moved->last ? u':' + cellText(*moved->last) : QString());
        i = refEnd;
    }
    // Writes a qualifier left pending at the end of the text.
    flushQualifier();
    return out;
}

QString moveFormula(const QString &formula, const QString &ownSheet, const QString &bandSheet, const Band &band,
                    int copy)
{
    // Sheet names compare case-insensitively. References to other sheets and to other workbooks
    // are never changed.
    const bool onBandSheet = ownSheet.compare(bandSheet, Qt::CaseInsensitive) == 0;
    return rewriteFormula(formula, [&](const FormulaRef &ref) -> std::optional<FormulaRef> {
        const bool sameSheet = ref.sheet.isEmpty() ? onBandSheet
                                                   : ref.sheet.compare(bandSheet, Qt::CaseInsensitive) == 0;
        if (ref.external || !sameSheet)
            return ref;
        // A reference from a cell of a copy moves with that copy.
        const int context = onBandSheet ? copy : -1;
        FormulaRef moved = ref;
        if (!ref.last) {
            const std::optional<CellRef> one = mapPart(ref.first, band, Band::Role::Single, context);
            if (!one)
                return std::nullopt;
            moved.first = *one;
            return moved;
        }
        const std::optional<CellRef> a = mapPart(ref.first, band, Band::Role::Start, context);
        const std::optional<CellRef> b = mapPart(*ref.last, band, Band::Role::End, context);
        const auto index = [&](const CellRef &r) { return band.axis == Band::Axis::Rows ? r.row : r.col; };
        // A range whose ends cross after the move becomes "#REF!".
        if (!a || !b || index(*a) > index(*b))
            return std::nullopt;
        moved.first = *a;
        moved.last = *b;
        return moved;
    });
}

// Moves every reference the way copying a formula by `rows` and `cols` does. If either end of a
// reference leaves the sheet, the whole reference becomes "#REF!".
QString offsetFormula(const QString &formula, int rows, int cols)
{
    return rewriteFormula(formula, [&](const FormulaRef &ref) -> std::optional<FormulaRef> {
        FormulaRef moved = ref;
        const std::optional<CellRef> a = offsetPart(ref.first, rows, cols);
        if (!a)
            return std::nullopt;
        moved.first = *a;
        if (ref.last) {
            const std::optional<CellRef> b = offsetPart(*ref.last, rows, cols);
            if (!b)
                return std::nullopt;
            moved.last = *b;
        }
        return moved;
    });
}

// Reads a defined name's text such as Sheet1!$A$1:$B$5 or 'My Sheet'!$1:$3 into a sheet and area.
// Whole rows or whole columns widen to the sheet's full width or height.
std::optional<SheetArea> parseSheetArea(const QString &formula)
{
    QList<FormulaRef> refs;
    // With its reference taken out, the text must be the sheet qualifier alone.
    const QString rest = rewriteFormula(formula, [&](const FormulaRef &ref) -> std::optional<FormulaRef> {
        refs << ref;
        return std::nullopt;
    }).trimmed();
    // Exactly one reference, qualified by a sheet in the same workbook.
    if (refs.size() != 1 || refs[0].sheet.isEmpty() || refs[0].external)
        return std::nullopt;
    const FormulaRef &r = refs[0];
    // Rebuilds the quoted form, doubling inner quotes, so a qualifier that was written quoted also
    // matches.
    const QString quoted = u'\'' + QString(r.sheet).replace(u'\'', QLatin1String("''")) + u'\'';
    if (rest != r.sheet + QLatin1String("!#REF!") && rest != quoted + QLatin1String("!#REF!"))
        return std::nullopt;
    const CellRef last = r.last.value_or(r.first);
    Area a{std::min(r.first.row, last.row), std::min(r.first.col, last.col), std::max(r.first.row, last.row),
           std::max(r.first.col, last.col)};
    if (!r.first.col) { // whole rows
        a.col1 = 1;
        a.col2 = MaxColumns;
    }
    if (!r.first.row) { // whole columns
        a.row1 = 1;
        a.row2 = MaxRows;
    }
    return SheetArea{r.sheet, a};
}

} // namespace reports
