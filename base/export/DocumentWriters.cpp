/*
 * Writes a TextTable to a device as tab-separated text, CSV, HTML or RTF. Each writer puts out the
 * titles first, then rows 0 to rowCount-1 through table.row, one line or table row each. The text
 * and CSV forms start with a UTF-8 byte order mark and end lines with CRLF. HTML is UTF-8 with
 * escaped cells, and RTF stays ASCII by escaping every other character.
 */
#include "base/export/DocumentWriters.h"

#include <QIODevice>

namespace base::writers {

namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

// Tabs and line breaks inside a value become spaces, so a cell can never split the tab-separated
// columns or rows.
QString oneLine(QString value)
{
    for (QChar &c : value)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return value;
}

QString csvValue(const QString &value, QChar separator)
{
    // A value is quoted only when it holds the separator, a quote or a line break, and each inner
    // quote is doubled: a"b becomes "a""b".
    if (!value.contains(separator) && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QByteArray rtfText(const QString &value)
{
    QByteArray out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\n') {
            out += "\\line ";
        } else if (c == u'\r') {
            // A CR directly followed by LF writes nothing and leaves the break to the LF, so CRLF
            // gives one \line and a lone CR still gives one.
            if (i + 1 >= value.size() || value[i + 1] != u'\n')
                out += "\\line ";
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c < 0x20) {
            out += ' ';
        } else if (c < 0x80) {
            out += char(c);
        } else {
            // A signed 16-bit number, then the one character a reader without Unicode shows.
            out += "\\u" + QByteArray::number(qint16(c)) + '?';
        }
    }
    return out;
}

} // namespace

void text(QIODevice &out, const TextTable &table)
{
    out.write(ByteOrderMark);
    const auto line = [&out](const QStringList &values) {
        QStringList cells;
        for (const QString &v : values)
            cells << oneLine(v);
        out.write(cells.join(u'\t').toUtf8() + "\r\n");
    };
    line(table.titles);
    for (int r = 0; r < table.rowCount; ++r)
        line(table.row(r));
}

void csv(QIODevice &out, const TextTable &table, QChar separator)
{
    out.write(ByteOrderMark);
    const auto line = [&](const QStringList &values) {
        QStringList cells;
        for (const QString &v : values)
            cells << csvValue(v, separator);
        out.write(cells.join(separator).toUtf8() + "\r\n");
    };
    line(table.titles);
    for (int r = 0; r < table.rowCount; ++r)
        line(table.row(r));
}

void html(QIODevice &out, const TextTable &table)
{
    out.write("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + table.caption.toHtmlEscaped().toUtf8() +
              "</title>\n</head>\n<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n");
    const auto line = [&out](const QStringList &values, const char *cell) {
        QByteArray row("<tr>");
        for (const QString &v : values)
            row += QByteArray("<") + cell + ">" + v.toHtmlEscaped().toUtf8() + "</" + cell + ">";
        out.write(row + "</tr>\n");
    };
    line(table.titles, "th");
    for (int r = 0; r < table.rowCount; ++r)
        line(table.row(r), "td");
    out.write("</table>\n</body>\n</html>\n");
}

void rtf(QIODevice &out, const TextTable &table)
{
    out.write("{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\n\\f0\\fs20\n");
    // The row's cells with their right edges, the same for every row.
    QByteArray definition("\\trowd\\trgaph60\\trleft0");
    int edge = 0;
    for (int i = 0; i < table.titles.size(); ++i) {
        // Each cell is at least 300 twips wide, even when widths has no entry for it and value
        // gives 0. For two titles with widths {1000}, this writes \cellx1000 and then \cellx1300.
        edge += std::max(table.widths.value(i), 300);
        definition += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx" +
                      QByteArray::number(edge);
    }
    const auto line = [&](const QStringList &values, bool bold) {
        // The definition is written again before every row because \trowd starts each row's
        // properties afresh.
        QByteArray row = definition + "\n\\pard\\intbl";
        for (const QString &v : values)
            row += (bold ? " {\\b " : " {") + rtfText(v) + "}\\cell";
        out.write(row + "\\row\n");
    };
    line(table.titles, true);
    for (int r = 0; r < table.rowCount; ++r)
        line(table.row(r), false);
    out.write("\\pard\n}\n");
}

} // namespace base::writers
