/*
 * Writes what a DBGrid shows to a text, CSV, HTML, RTF or .xlsx file whose save-dialog filters
 * come from Formats. GridRows reads the grid once: the visible columns in on-screen order, the
 * chosen rows, and for each cell either the shown text or, for workbooks, a typed value. saveGrid
 * passes these either to reports::writeSheet as a new workbook or, through a TextTable, to one of
 * the writers. The writers work over a SafeFile, whose error is returned unless commit succeeds.
 */
#include "base/export/GridDocument.h"

#include "base/grid/DBGrid.h"
#include "base/data/DataSet.h"
#include "base/export/DocumentWriters.h"
#include "base/export/ExportRows.h"
#include "common/SafeFile.h"
#include "common/UTools.h"
#include "report/WorkbookSheet.h"

#include <QDir>
#include <QHeaderView>
#include <QLocale>
#include <QMdiSubWindow>
#include <QStyledItemDelegate>

#include <algorithm>

namespace base {

namespace {

struct FormatInfo
{
    SaveAsFormat format;
    const char *filter;
    const char *extension;
};

constexpr FormatInfo Formats[] = {
    {SaveAsFormat::Text, "Text files (*.txt)", "txt"},
    {SaveAsFormat::Csv, "Comma separated values (*.csv)", "csv"},
    {SaveAsFormat::Html, "HTML file (*.htm)", "htm"},
    {SaveAsFormat::Rtf, "Rich Text Format (*.rtf)", "rtf"},
    {SaveAsFormat::Workbook, "Microsoft Excel Workbook (*.xlsx)", "xlsx"},
};

// The find_if result is dereferenced unchecked, so every SaveAsFormat must have an entry in
// Formats.
const FormatInfo &infoOf(SaveAsFormat format)
{
    return *std::find_if(std::begin(Formats), std::end(Formats), [format](const FormatInfo &f) { return f.format == format; });
}

/// What a cell shows: its text, or for a check box its state as the program writes flags.
struct Cell
{
    QString text;
    bool isFlag = false;
    bool flag = false;
};

/// The grid's visible columns in their order and the rows it writes.
class GridRows
{
public:
    // Columns are taken in visual order and mapped to model columns, skipping hidden ones: if the
    // user dragged model column 2 to the front, m_columns starts with 2. The rows are fixed here
    // from chosenRows.
    explicit GridRows(DBGrid &grid) : m_grid(grid)
    {
        const QHeaderView *header = grid.horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual)
            if (const int logical = header->logicalIndex(visual); !grid.isColumnHidden(logical))
                m_columns << logical;
        m_rows = grid.chosenRows();
    }

    const QList<int> &columns() const { return m_columns; }
    const QList<int> &rows() const { return m_rows; }

    QStringList titles() const
    {
        QStringList t;
        for (int c : m_columns)
            t << m_grid.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return t;
    }

    Cell cell(int row, int column) const
    {
        const QModelIndex index = m_grid.model()->index(row, column);
        Cell cell;
        // The text comes from the same style option the grid paints with, so formatting and coded
        // values match the screen.
        const QStyleOptionViewItem option = m_grid.shownCell(index);
        cell.text = option.text;
        // A check box with no text of its own is written as a flag, with its text from
        // displayText; a check box that also shows text keeps that text.
        if ((option.features & QStyleOptionViewItem::HasCheckIndicator) && cell.text.isEmpty()) {
            cell.isFlag = true;
            cell.flag = option.checkState == Qt::Checked;
            cell.text = displayText(cell.flag);
        }
        return cell;
    }

    QStringList texts(int row) const
    {
        QStringList values;
        for (int c : m_columns)
            values << cell(row, c).text;
        return values;
    }

    /// A cell for a workbook: a flag as a flag, a stored date as a date, a number the grid
    /// shows as a number as the stored number, anything else as the text shown.
    QVariant value(int row, int column) const
    {
        const Cell shown = cell(row, column);
        if (shown.isFlag)
            return shown.flag;
        // The raw value behind the cell is read through EditRole, and the field name is found by
        // column position in the data set.
        const QVariant stored = m_grid.model()->index(row, column).data(Qt::EditRole);
        const QString field = m_grid.dataSet()->fieldNames().value(column);
        // A date-time field's stored text is parsed with storedDateTime; if parsing fails, the
        // checks below go on.
        if (!stored.isNull() && m_grid.dataSet()->isDateTimeField(field))
            if (const auto when = storedDateTime(stored.toString()))
                return *when;
        const int type = stored.metaType().id();
        const bool number = type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong ||
                            type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float;
        bool shownAsNumber = false;
        // A stored number is written as a number only when the shown text also parses as one in
        // the current locale; a code 3 shown as "Склад" is written as the text.
        QLocale().toDouble(shown.text, &shownAsNumber);
        if (number && shownAsNumber)
            return stored;
        // Empty shown text becomes a null value, so the sheet cell stays empty.
        return shown.text.isEmpty() ? QVariant() : QVariant(shown.text);
    }

    QVariantList values(int row) const
    {
        QVariantList v;
        for (int c : m_columns)
            v << value(row, c);
        return v;
    }

    /// The window's caption, for a document that names what it shows.
    QString caption() const
    {
        // Walks up the parents to the first MDI subwindow and uses its title; a grid outside one
        // falls back to its accessibleName.
        for (const QObject *o = &m_grid; o; o = o->parent())
            if (const auto *w = qobject_cast<const QMdiSubWindow *>(o))
                return w->windowTitle();
        return m_grid.accessibleName();
    }

private:
    DBGrid &m_grid;
    QList<int> m_columns, m_rows;
};

/// A sheet name made of a file name: what a sheet may not hold dropped, cut to its length.
QString sheetNameFor(const QString &path)
{
    QString name = UTools::FileStem(path);
    // Removes each of these characters: a stem "Q1/Q2 [draft]" gives "Q1Q2 draft".
    for (const QChar c : QStringLiteral(":\\/?*[]"))
        name.remove(c);
    // Leading apostrophes go before truncation and trailing ones after it, because cutting to 31
    // characters can leave an apostrophe at the end.
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    name.truncate(31);
    while (name.endsWith(u'\''))
        name.chop(1);
    // Anything still rejected, such as an empty name, falls back to a fixed sheet name.
    return reports::sheetNameProblem(name).isEmpty() ? name : QStringLiteral("Лист1");
}

} // namespace

QStringList saveAsFilters()
{
    QStringList filters;
    for (const FormatInfo &f : Formats)
        filters << QString::fromLatin1(f.filter);
    return filters;
}

std::optional<SaveAsFormat> saveAsFormatOfFilter(const QString &filter)
{
    for (const FormatInfo &f : Formats)
        if (filter == QLatin1String(f.filter))
            return f.format;
    return std::nullopt;
}

QString saveAsFile(SaveAsFormat format, const QString &chosen)
{
    const QString extension = u'.' + QString::fromLatin1(infoOf(format).extension);
    return chosen.endsWith(extension, Qt::CaseInsensitive) ? chosen : chosen + extension;
}

QString saveGrid(DBGrid &grid, SaveAsFormat format, const QString &path)
{
    // GridRows is built once, so the columns and rows are fixed before either branch writes.
    const GridRows rows(grid);
    if (format == SaveAsFormat::Workbook) {
        reports::SheetTable table;
        table.titles = rows.titles();
        table.rows = [&rows](const std::function<QString(const QVariantList &)> &put) {
            for (int r : rows.rows())
                if (QString failure = put(rows.values(r)); !failure.isEmpty())
                    return failure;
            return QString();
        };
        // The sheet is named from the file's stem and written into a new workbook, not added to an
        // existing one.
        return reports::writeSheet(path, sheetNameFor(path), table, reports::SheetTarget::NewWorkbook);
    }

    TextTable table;
    table.caption = rows.caption();
    table.titles = rows.titles();
    for (int c : rows.columns()) // pixels of the screen as twips of the page
        table.widths << grid.columnWidth(c) * 1440 / std::max(grid.logicalDpiX(), 1);
    table.rowCount = int(rows.rows().size());
    // Row i maps to the i-th chosen grid row, and its texts are read only when the writer asks for
    // them.
    table.row = [&rows](int i) { return rows.texts(rows.rows()[i]); };

    files::SafeFile file(path);
    // If open fails, SafeFile's message is returned before any writer runs.
    if (!file.open())
        return file.error();
    QIODevice &out = file.device();
    switch (format) {
    case SaveAsFormat::Text:
        writers::text(out, table);
        break;
    case SaveAsFormat::Csv:
        // Where the decimal separator is a comma, spreadsheets split CSV lines at semicolons.
        writers::csv(out, table, QLocale().decimalPoint() == QStringLiteral(",") ? u';' : u',');
        break;
    case SaveAsFormat::Html:
        writers::html(out, table);
        break;
    case SaveAsFormat::Rtf:
        writers::rtf(out, table);
        break;
    // Workbook already returned above; it is listed so the switch covers every format.
    case SaveAsFormat::Workbook:
        break;
    }
    // Success is reported only once commit succeeds; a failed commit returns the file's error.
    return file.commit() ? QString() : file.error();
}

} // namespace base
