/*
 * Turns the report's header record and table into a PDF protocol. HeaderValues and TableValues
 * look values up by lower-cased field or column name. stepColumns and the meter columns say which
 * report column each table cell shows. writeProtocol puts the header lines, the table and the
 * closing lines onto PdfPages in a fixed order. makeProtocolPdf paints into a SafeFile's device
 * and commits the file only when painting ended well; otherwise it cancels the file.
 */
#include "report/ReportPdf.h"

#include "report/PdfPages.h"
#include "common/SafeFile.h"
#include "common/LogCategories.h"
#include "common/ProtocolSettings.h"
#include "common/RegistryIni.h"
#include "report/ReportOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <cmath>

namespace reports {

namespace {

/// The header record by field name, asked of the builder the way the report engine asks it.
class HeaderValues
{
public:
    // Field names are lower-cased so lookups ignore case. Of two fields whose names differ only in
    // case, the later value wins. Without a fieldList there are no fields, and every lookup gives
    // an empty string.
    explicit HeaderValues(const ReportHeader &header)
    {
        const QStringList fields = header.fieldList ? header.fieldList() : QStringList();
        for (int i = 0; i < fields.size(); ++i)
            m_values.insert(fields[i].toLower(), protocolText(header.fieldValue(i)));
    }
    QString operator()(const QString &field) const { return m_values.value(field.toLower()); }
    // Tells an absent field from one whose value is empty; writeProtocol needs this for NumPos.
    bool has(const QString &field) const { return m_values.contains(field.toLower()); }

private:
    QHash<QString, QString> m_values;
};

/// The table's values by column name.
class TableValues
{
public:
    // Keeps a reference to `table`, so the table must outlive this object. Column names are
    // indexed lower-cased; with duplicate names the last column wins.
    explicit TableValues(const ReportTable &table) : m_table(table)
    {
        for (int c = 0; c < table.columns.size(); ++c)
            m_index.insert(table.columns[c].toLower(), c);
    }
    // `row` must be a valid index into the table's rows. An unknown column name gives an empty
    // string rather than failing.
    QString operator()(int row, const QString &column) const
    {
        const int c = m_index.value(column.toLower(), -1);
        if (c < 0)
            return {};
        const QVariant value = m_table.rows.at(row).value(c);
        // A mean or deviation shows its three decimals, as the workbook's number format does.
        const bool error = column.startsWith(QLatin1String("MeasureAverage"), Qt::CaseInsensitive)
                           || column.startsWith(QLatin1String("MeasureSKO"), Qt::CaseInsensitive);
        // Only double values in the mean and deviation columns get the fixed three decimals, so
        // 0.12345 prints as 0.123. Other values in those columns, such as a text, go through
        // protocolText.
        return error && value.typeId() == QMetaType::Double ? errorText(value.toDouble()) : protocolText(value);
    }
    int rows() const { return int(m_table.rows.size()); }

private:
    const ReportTable &m_table;
    QHash<QString, int> m_index;
};

/// A column of the PDF's table and the report column (or fixed texts) it shows, line by line.
struct TableColumn
{
    PdfPages::Column look;
    QStringList sources; ///< report column per line of a step; one for a column spanning the step
    QStringList fixed;   ///< fixed texts per line (the labels of the meter lines)
};

// The fourteen step columns, left to right, with their widths. The widths add up to 140, in the
// same units as PositionWidth. Adjacent columns sharing a non-empty group title (load, time,
// limits) appear under one group heading.
QList<TableColumn> stepColumns()
{
    // The `true` sets spansBlock: the column's single source fills every line of a step.
    const auto step = [](const QString &group, const QString &title, double width, const char *source) {
        return TableColumn{{group, title, width, true}, {QString::fromLatin1(source)}, {}};
    };
    const QString load = QStringLiteral("Нагрузка, %"), time = QStringLiteral("Время / энергия"),
                  limits = QStringLiteral("Пределы, %");
    return {step({}, QStringLiteral("№"), 7, "NumPoint"),
            step({}, QStringLiteral("Вид"), 8, "Mode"),
            step(load, QStringLiteral("U"), 9, "PersentU"),
            step(load, QStringLiteral("I"), 9, "PersentI"),
            step({}, QStringLiteral("U, В"), 11, "U"),
            step({}, QStringLiteral("I, А"), 11, "I"),
            step({}, QStringLiteral("cos φ"), 11, "KM"),
            step({}, QStringLiteral("Угол, °"), 9, "Angle"),
            step(time, QStringLiteral("мин"), 14, "TimeM"),
            step(time, QStringLiteral("с / кВт·ч"), 13, "TimeS"),
            step(limits, QStringLiteral("верх."), 10, "MeasureMax"),
            step(limits, QStringLiteral("нижн."), 10, "MeasureMin"),
            step({}, QStringLiteral("Число изм."), 9, "CountMeasure"),
            step({}, QStringLiteral("Обр. ток"), 9, "InverseTok")};
}

// Width of each meter column in the group layout and of both error columns in the single layout.
constexpr double PositionWidth = 16; ///< mm

void drawTable(PdfPages &pages, const QList<TableColumn> &columns, int lines, const TableValues &table)
{
    QList<PdfPages::Column> looks;
    for (const TableColumn &c : columns)
        looks << c.look;
    pages.table(looks, table.rows(), lines, [&](int row, int column, int line) {
        const TableColumn &c = columns[column];
        if (!c.fixed.isEmpty())
            return c.fixed.value(line);
        return table(row, c.sources.value(c.look.spansBlock ? 0 : line));
    });
}

/// The meters of a stand side by side: the step columns with as many meters as the page
/// holds, then the further meters under the step number and kind only.
void groupTable(PdfPages &pages, const HeaderValues &header, const TableValues &table, int positions)
{
    const QList<TableColumn> steps = stepColumns();
    const TableColumn label{{QStringLiteral("Счётчик"), QStringLiteral("Зав. №"), 11, false},
                            {},
                            {QStringLiteral("ср."), QStringLiteral("СКО"), QStringLiteral("вывод")}};
    const auto meter = [&](int n) {
        const QString number = QString::number(n);
        return TableColumn{{QStringLiteral("Сч №") + number, header(QStringLiteral("NumCh") + number), PositionWidth, false},
                           {QStringLiteral("MeasureAverage") + number, QStringLiteral("MeasureSKO") + number,
                            QStringLiteral("Result") + number},
                           {}};
    };
    int next = 1;
    bool first = true;
    do {
        // Only the first part of the table shows every step column; later parts keep just the
        // first two, the step number and its kind.
        QList<TableColumn> columns = first ? steps : steps.mid(0, 2);
        // The label column of fixed line names appears only when there are meters to label.
        if (positions > 0)
            columns << label;
        double used = 0;
        for (const TableColumn &c : columns)
            used += c.look.width;
        // How many meter columns fit beside the fixed ones, but at least one, so `next` always
        // advances and the loop ends. With a page width of 270, the first part uses 140 + 11 = 151
        // and gets int(119 / 16) = 7 meters. Later parts use 7 + 8 + 11 = 26 and get int(244 / 16)
        // = 15.
        const int room = std::max(1, int((pages.pageWidth() - used) / PositionWidth));
        // Stops at `positions`, so the last part may hold fewer meters than `room`.
        for (int n = next; n < next + room && n <= positions; ++n)
            columns << meter(n);
        if (!first)
            pages.space(4);
        // Three lines per step, matching the three sources of each meter and the three labels.
        drawTable(pages, columns, 3, table);
        next += room;
        first = false;
    } while (next <= positions);
}

// One meter, one line per step. Its error and verdict come from the columns numbered 1 and span
// the step like the step columns.
void singleTable(PdfPages &pages, const TableValues &table)
{
    const QString error = QStringLiteral("Погрешность, %");
    QList<TableColumn> columns = stepColumns();
    columns << TableColumn{{error, QStringLiteral("средняя"), PositionWidth, true}, {QStringLiteral("MeasureAverage1")}, {}}
            << TableColumn{{error, QStringLiteral("СКО"), PositionWidth, true}, {QStringLiteral("MeasureSKO1")}, {}}
            << TableColumn{{{}, QStringLiteral("Вывод"), 14, true}, {QStringLiteral("Result1")}, {}};
    drawTable(pages, columns, 1, table);
}

void meterTypeLines(PdfPages &pages, const HeaderValues &h)
{
    pages.pairs({{QStringLiteral("Поверитель:"), h(QStringLiteral("EntTest")), {}}});
    pages.pairs({{QStringLiteral("Тип счётчика:"), h(QStringLiteral("Tip")), {}},
                 {QStringLiteral("Идентификатор:"), h(QStringLiteral("Ident")), {}}});
    pages.pairs({{QStringLiteral("Изготовитель:"), h(QStringLiteral("Maker")), {}}});
    pages.pairs({{QStringLiteral("Uном"), h(QStringLiteral("Unom")), QStringLiteral("В")},
                 {QStringLiteral("Iном"), h(QStringLiteral("Inom")), QStringLiteral("А")},
                 {QStringLiteral("Imax"), h(QStringLiteral("Imax")), QStringLiteral("А")},
                 {QStringLiteral("Класс"), h(QStringLiteral("ClassT")), {}}});
    pages.pairs({{QStringLiteral("Постоянная"), h(QStringLiteral("ReductRate")), QStringLiteral("имп/(кВт·ч)")},
                 {QStringLiteral("Цена деления"), h(QStringLiteral("CenaDel")), {}}});
}

void writeProtocol(PdfPages &pages, ProtocolLayout layout, const HeaderValues &h, const TableValues &table, int positions)
{
    const bool single = layout == ProtocolLayout::Single;
    // The order of the calls below is the order on the page: title lines, meter data, table,
    // conclusion, tester and signature.
    pages.text(h(QStringLiteral("NumProtokol")), PdfPages::font(11, true), Qt::AlignHCenter);
    pages.text(h(QStringLiteral("NumUst")), PdfPages::font(8), Qt::AlignHCenter);
    if (!single)
        pages.text(h(QStringLiteral("NumStend")), PdfPages::font(8, true), Qt::AlignHCenter);
    pages.space(3);
    meterTypeLines(pages, h);
    if (single) {
        QString place = h(QStringLiteral("NumStend"));
        // Appended whenever the field exists, even with an empty value.
        if (h.has(QStringLiteral("NumPos")))
            place += QStringLiteral(", место ") + h(QStringLiteral("NumPos"));
        pages.pairs({{QStringLiteral("Заводской №:"), h(QStringLiteral("NumCh1")), {}},
                     {QStringLiteral("Место поверки:"), place, {}}});
    }
    pages.space(3);
    if (single)
        singleTable(pages, table);
    else
        groupTable(pages, h, table, positions);
    pages.space(3);
    if (single) {
        pages.pairs({{QStringLiteral("Заключение:"), h(QStringLiteral("Total")), {}}});
        pages.text(QStringLiteral("Вид: п — точка погрешности, ч — чувствительность («Есть» — счётчик начал работу), "
                                  "с — самоход («Есть» — самоход обнаружен), с/у, с/у1 — счётное устройство, "
                                  "тариф 1 и тариф 2."),
                   PdfPages::font(7));
        pages.space(3);
    }
    pages.text(h(QStringLiteral("MakerTest")), PdfPages::font(8));
    pages.space(3);
    pages.text(QStringLiteral("Подпись ____________"), PdfPages::font(8));
}

} // namespace

bool pdfBesideWorkbook(const RegistryIni &registry)
{
    // Only the exact text "1" turns it on; an absent value reads as "0".
    return registry.readString(ProtocolSettings::Key, PdfBesideWorkbookValue, QStringLiteral("0")) == QLatin1String("1");
}

QString pdfPathBeside(const QString &workbookPath)
{
    const QFileInfo info(workbookPath);
    // completeBaseName drops only the last suffix, so "prot.v2.xlsx" becomes "prot.v2" before
    // ".pdf" is added.
    return uniquePath(info.path(), info.completeBaseName(), QStringLiteral(".pdf"));
}

QString protocolText(const QVariant &value)
{
    // Only doubles and floats get number formatting; every other type prints as QVariant's own
    // text.
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float)
        return value.toString();
    const double v = value.toDouble();
    // NaN and infinities keep QVariant's text, since fixed formatting has nothing to trim.
    if (!std::isfinite(v))
        return value.toString();
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Nine fixed decimals, then trailing zeros and a bare decimal point are cut.
    // 11.000000000000002 gives "11.000000000" and then "11"; 0.5 gives "0.5".
    QString text = locale.toString(v, 'f', 9);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    // A tiny negative such as -1e-12 trims to "-0", which is shown as "0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString errorText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // No trimming here, so 0.1 prints as "0.100", with the default locale's decimal point.
    return locale.toString(value, 'f', 3);
}

QString makeProtocolPdf(const QString &outputPath, ProtocolLayout layout, const ReportHeader &header,
                        const ReportTable &table, int positions)
{
    files::SafeFile file(outputPath);
    if (!file.open())
        return file.error();
    const HeaderValues values(header);
    const TableValues rows(table);
    // The inner scope destroys PdfPages, ending its use of the file's device before the file is
    // cancelled or committed.
    bool painted = false;
    {
        // The group layout prints landscape to give the side-by-side meters more width.
        PdfPages pages(file.device(), layout == ProtocolLayout::Group ? QPageLayout::Landscape : QPageLayout::Portrait);
        // If the painter never became active, nothing is written and the generic "could not start
        // the document" message is returned.
        if (pages.isActive()) {
            writeProtocol(pages, layout, values, rows, positions);
            painted = pages.end();
        }
    }
    if (!painted) {
        // A write that failed ends the painting too: its reason rather than a vague one.
        const QString failure = file.writeError();
        file.cancel();
        return !failure.isEmpty()
                   ? failure
                   : QStringLiteral("Файл %1 не записан: не удалось начать документ").arg(QDir::toNativeSeparators(outputPath));
    }
    // Even after a good painting, a failed commit leaves no file and returns the file's own error.
    if (!file.commit())
        return file.error();
    qCInfo(logReport).noquote() << QStringLiteral("Протокол PDF: ") + QDir::toNativeSeparators(outputPath);
    return {};
}

} // namespace reports
