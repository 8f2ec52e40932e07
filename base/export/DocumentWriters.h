// The document formats of "Сохранить как", over a grid's rows as the texts it shows: plain
// text (tab-separated), CSV, HTML and RTF. Each writes the title row, then the rows in order.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace base {

struct TextTable
{
    QString caption;     ///< what the table is (the window's caption): the HTML page title
    QStringList titles;  ///< the column titles
    QList<int> widths;   ///< the column widths, twips (RTF lays its table out with them)
    int rowCount = 0;
    std::function<QStringList(int row)> row; ///< the texts of row 0 … rowCount - 1
};

namespace writers {

/// UTF-8 with its byte order mark, one line a row ending in CR LF, values apart by a tab (a
/// tab or line break inside a value becomes a blank, so the columns stay in place).
void text(QIODevice &out, const TextTable &table);
/// UTF-8 with its byte order mark, `separator` between values, a value holding it, a quote or
/// a line break in quotes (its quotes doubled), CR LF after each row.
void csv(QIODevice &out, const TextTable &table, QChar separator);
/// A UTF-8 page with one table: the titles as header cells.
void html(QIODevice &out, const TextTable &table);
/// An RTF table with bordered cells of the grid's widths, the titles bold; every character
/// beyond ASCII as \uN (Cyrillic survives any reader's code page).
void rtf(QIODevice &out, const TextTable &table);

} // namespace writers
} // namespace base
