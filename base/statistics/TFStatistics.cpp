/*
 * Builds the statistics window: a date range, type and test choices, a "Рассчитать" button, a
 * totals label, and a splitter holding a grid over an in-memory table above a histogram chart.
 * Pressing the button checks the choice and queries the per-point and total figures. Only when
 * every step succeeds are the figures stored in m_shown, m_points and m_total and the table
 * refilled through showPoints. Moving the table's current row reaches showHistogram, which queries
 * that point's errors with the stored m_shown rather than the controls, so editing the controls
 * after a calculation leaves the histogram consistent with the table. Export rebuilds the shown
 * table as a SELECT over bound literal rows.
 */
#include "base/statistics/TFStatistics.h"

#include "base/data/Caption.h"
#include "base/data/MemoryTable.h"
#include "base/data/TDM.h"
#include "base/grid/DBGrid.h"
#include "base/statistics/StatisticsChart.h"
#include "common/Prompts.h"
#include "common/Verdict.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <cmath>

namespace base {

namespace {

/// The table's columns: field, title.
const QList<DBGrid::Column> &tableColumns()
{
    // Built once on first call and shared by three users: the constructor takes from it the memory
    // table's fields and titles and the grid's columns, and exportSource takes the export's field
    // order. This keeps all three aligned; the field names must also match the keys showPoints
    // appends.
    static const QList<DBGrid::Column> columns{
        {QStringLiteral("PPointNumber"), QStringLiteral("№ Точки")},
        {QStringLiteral("PPersentI"), QStringLiteral("% I")},
        {QStringLiteral("PKM"), QStringLiteral("KM")},
        {QStringLiteral("PCount"), QStringLiteral("Число счетчиков")},
        {QStringLiteral("PMean"), QStringLiteral("Среднее, %")},
        {QStringLiteral("PDeviation"), QStringLiteral("СКО, %")},
        {QStringLiteral("PMin"), QStringLiteral("Наименьшая, %")},
        {QStringLiteral("PMax"), QStringLiteral("Наибольшая, %")},
        {QStringLiteral("PMeasureMin"), QStringLiteral("min %")},
        {QStringLiteral("PMeasureMax"), QStringLiteral("max %")},
        {QStringLiteral("PWithin"), QStringLiteral("В пределах")},
        {QStringLiteral("PYield"), QStringLiteral("Годных, %")},
    };
    return columns;
}

// An empty optional becomes a null QVariant, so the cell stays blank. Otherwise the value is
// scaled, rounded to an integer and scaled back. For example, 12.3456 with 3 decimals becomes
// 12345.6, then 12346, then 12.346.
QVariant shown(const std::optional<double> &v, int decimals)
{
    if (!v)
        return {};
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(*v * scale) / scale; // ties to even, as every rounding of the system
}

QString percentText(const std::optional<double> &v)
{
    // The value goes through shown with one decimal before it is formatted, so the label rounds
    // exactly as the grid's PYield column does. The locale supplies the decimal separator, and a
    // missing value prints a dash.
    return v ? QLocale().toString(shown(v, 1).toDouble(), 'f', 1) + QStringLiteral(" %") : QStringLiteral("—");
}

/// A caption and its control, the caption also the control's accessible name.
QLabel *captioned(QWidget *control, const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(control);
    // The mnemonic '&' and the trailing ':' are stripped, so "&Тип счетчика:" gives the control
    // the accessible name "Тип счетчика".
    control->setAccessibleName(QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    return label;
}

} // namespace

TFStatistics::TFStatistics(ChildHost &frame, TDM &dm)
    : ExpertChild(frame, QStringLiteral("TFStatistics"), QStringLiteral("Статистика"), 11, {}), m_dm(dm)
{
    auto *body = new QWidget;
    setBody(body);

    // The period starts out as the year ending today.
    DateFrom = new QDateEdit(QDate::currentDate().addYears(-1), body);
    DateTo = new QDateEdit(QDate::currentDate(), body);
    CBTip = new QComboBox(body);
    CBTest = new QComboBox(body);
    BCalculate = new QPushButton(QStringLiteral("&Рассчитать"), body);
    BCalculate->setAccessibleName(QStringLiteral("Рассчитать"));
    LTotal = new QLabel(body);
    LTotal->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    for (QDateEdit *d : {DateFrom, DateTo}) {
        d->setCalendarPopup(true);
        // Both editors show the locale's short date format, the same format the "no runs" message
        // uses for the period.
        d->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    }
    CBTip->setMinimumContentsLength(24);
    CBTest->setMinimumContentsLength(20);
    DateFrom->setObjectName(QStringLiteral("DateFrom"));
    DateTo->setObjectName(QStringLiteral("DateTo"));
    CBTip->setObjectName(QStringLiteral("CBTip"));
    CBTest->setObjectName(QStringLiteral("CBTest"));
    BCalculate->setObjectName(QStringLiteral("BCalculate"));
    LTotal->setObjectName(QStringLiteral("LTotal"));

    auto *choice = new QHBoxLayout;
    choice->addWidget(captioned(DateFrom, QStringLiteral("Период &с:"), body));
    choice->addWidget(DateFrom);
    choice->addWidget(captioned(DateTo, QStringLiteral("п&о:"), body));
    choice->addWidget(DateTo);
    choice->addWidget(captioned(CBTip, QStringLiteral("&Тип счетчика:"), body));
    choice->addWidget(CBTip, 1);
    choice->addWidget(captioned(CBTest, QStringLiteral("Т&ест:"), body));
    choice->addWidget(CBTest, 1);
    choice->addWidget(BCalculate);
    // The date "с" gets its accessible name without "Период", which the label only leads into.
    DateFrom->setAccessibleName(QStringLiteral("Период с"));
    DateTo->setAccessibleName(QStringLiteral("по"));

    // The table gets its fields and titles before open, in the order of tableColumns.
    RxStatistics = new MemoryTable(QStringLiteral("RxStatistics"), this);
    QStringList fields;
    for (const DBGrid::Column &c : tableColumns()) {
        fields << c.field;
        RxStatistics->setTitle(c.field, c.title);
    }
    RxStatistics->setFields(fields);
    RxStatistics->open();

    auto *splitter = new QSplitter(Qt::Vertical, body);
    splitter->setObjectName(QStringLiteral("Splitter"));
    DBStatistics = addGrid(QStringLiteral("DBStatistics"), RxStatistics, splitter);
    DBStatistics->setAccessibleName(QStringLiteral("Статистика по точкам"));
    DBStatistics->setColumns(tableColumns());
    ChartHistogram = new statistics::StatisticsChart(splitter);
    splitter->addWidget(DBStatistics);
    splitter->addWidget(ChartHistogram);
    // Equal stretch factors split the height evenly between the grid and the chart.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(body);
    layout->addLayout(choice);
    layout->addWidget(LTotal);
    layout->addWidget(splitter, 1);
    // Tab order follows the visual order of the choice row, then moves into the grid.
    setTabOrder(DateFrom, DateTo);
    setTabOrder(DateTo, CBTip);
    setTabOrder(CBTip, CBTest);
    setTabOrder(CBTest, BCalculate);
    setTabOrder(BCalculate, DBStatistics);

    connect(BCalculate, &QPushButton::clicked, this, &TFStatistics::BCalculateClick);
    // This connection is the only route from a row change to the chart, so the grid and the
    // histogram stay in step.
    connect(RxStatistics, &DataSet::currentRowChanged, this, &TFStatistics::showHistogram);
    // The lambda runs at export time, so it copies whatever the table holds at that moment.
    setExportSource(*DBStatistics, [this] { return exportSource(); });
    // Called last, once both combo boxes exist.
    fillChoices();
}

void TFStatistics::fillChoices()
{
    // The current item's data (column 0) is remembered, the box is cleared and the query rerun. If
    // the query fails, the box stays empty. Each row shows column 1, with column 2 in parentheses
    // when it is not empty. For example, "Type A" with "x1" is shown as "Type A (x1)".
    const auto fill = [this](QComboBox *box, const QString &sql) {
        const QVariant kept = box->currentData();
        box->clear();
        QSqlQuery q(m_dm.database());
        q.setForwardOnly(true);
        if (!q.exec(sql))
            return;
        while (q.next()) {
            const QString second = q.value(2).toString();
            box->addItem(second.isEmpty() ? q.value(1).toString() : QStringLiteral("%1 (%2)").arg(q.value(1).toString(), second),
                         q.value(0));
        }
        // When the remembered key is gone, findData gives -1 and the first item is chosen instead.
        box->setCurrentIndex(std::max(0, box->findData(kept)));
    };
    fill(CBTip, QStringLiteral("SELECT PIndex, PTip, PIdentificator FROM TTip ORDER BY PTip, PIdentificator, PIndex"));
    // Tests have no second text, so the empty literal keeps the three-column shape the lambda
    // reads.
    fill(CBTest, QStringLiteral("SELECT PIndex, PNameTable, '' FROM TTest ORDER BY PNameTable, PIndex"));
}

statistics::Choice TFStatistics::currentChoice() const
{
    return {DateFrom->date(), DateTo->date(), CBTip->currentData(), CBTest->currentData()};
}

bool TFStatistics::BCalculateClick()
{
    const statistics::Choice choice = currentChoice();
    if (const QString problem = statistics::choiceProblem(choice); !problem.isEmpty()) {
        frame().prompts().warning(BaseTitle, problem);
        return false;
    }
    QString failure;
    // The totals are queried only if the point query succeeded, so `failure` carries the first
    // error that occurred.
    QList<statistics::PointFigures> points = statistics::pointFigures(m_dm.database(), choice, &failure);
    statistics::TotalFigures total;
    if (failure.isEmpty())
        total = statistics::totalFigures(m_dm.database(), choice, &failure);
    if (!failure.isEmpty()) {
        frame().prompts().error(BaseTitle, QStringLiteral("Статистика не рассчитана: ") + failure);
        return false;
    }
    // "Nothing found" means no point rows and verdict counts that add up to zero.
    if (points.isEmpty() && total.fit + total.notFit + total.noData == 0) {
        frame().prompts().information(BaseTitle, QStringLiteral("В архиве нет поверок типа «%1» по тесту «%2» за период с %3 по %4.")
                                                     .arg(CBTip->currentText(), CBTest->currentText(),
                                                          QLocale().toString(choice.from, QLocale::ShortFormat),
                                                          QLocale().toString(choice.to, QLocale::ShortFormat)));
        return false;
    }
    // State changes only here, after every check has passed, so a refused or failed attempt leaves
    // the previous figures, label and table untouched.
    m_shown = choice;
    m_points = std::move(points);
    m_total = total;
    // The meter count is the sum of the three verdicts. For example, fit 8, not fit 1 and no data
    // 1 give "Счетчиков: 10".
    LTotal->setText(QStringLiteral("Счетчиков: %1; годен: %2, не годен: %3, нет данных: %4; годных по итогу: %5")
                        .arg(total.fit + total.notFit + total.noData)
                        .arg(total.fit)
                        .arg(total.notFit)
                        .arg(total.noData)
                        .arg(percentText(total.yield())));
    // The label's accessible name repeats its text, so the totals are announced as well as shown.
    LTotal->setAccessibleName(LTotal->text());
    showPoints();
    return true;
}

void TFStatistics::showPoints()
{
    // Rows are appended in m_points order, so table row r is m_points[r]; showHistogram relies on
    // that index.
    RxStatistics->clear();
    for (const statistics::PointFigures &p : std::as_const(m_points))
        RxStatistics->append({{QStringLiteral("PPointNumber"), p.point},
                              {QStringLiteral("PPersentI"), p.percentI},
                              {QStringLiteral("PKM"), p.km},
                              {QStringLiteral("PCount"), p.count},
                              {QStringLiteral("PMean"), shown(p.mean, 3)},
                              {QStringLiteral("PDeviation"), shown(p.deviation, 3)},
                              {QStringLiteral("PMin"), shown(p.min, 3)},
                              {QStringLiteral("PMax"), shown(p.max, 3)},
                              {QStringLiteral("PMeasureMin"), p.minLimit},
                              {QStringLiteral("PMeasureMax"), p.maxLimit},
                              {QStringLiteral("PWithin"), p.within},
                              {QStringLiteral("PYield"), shown(p.yield(), 1)}});
    // Selecting the first row is how its histogram gets drawn, through the connected row signal.
    // An empty table clears the chart directly.
    if (RxStatistics->rowCount() > 0)
        RxStatistics->setCurrentRow(0);
    else
        showHistogram(-1);
}

void TFStatistics::showHistogram(int row)
{
    // Any out-of-range row, including -1, resets m_histogram to an empty one with zero limits and
    // clears the chart.
    if (row < 0 || row >= m_points.size()) {
        m_histogram = statistics::errorHistogram({}, 0, 0);
        ChartHistogram->clearHistogram(QStringLiteral("Гистограмма погрешностей"));
        return;
    }
    const statistics::PointFigures &p = m_points[row];
    QString failure;
    // The query uses m_shown, the choice of the last successful calculation, so the errors belong
    // to the same run as the table.
    const QList<double> errors = statistics::pointErrors(m_dm.database(), m_shown, p.point, &failure);
    // On failure, m_histogram and the chart keep whatever they held before.
    if (!failure.isEmpty()) {
        frame().prompts().error(BaseTitle, QStringLiteral("Гистограмма не построена: ") + failure);
        return;
    }
    m_histogram = statistics::errorHistogram(errors, p.minLimit, p.maxLimit);
    const QLocale locale;
    ChartHistogram->showHistogram(m_histogram, QStringLiteral("Точка %1 (%2 %I, KM %3): погрешности %4 счетчиков")
                                                   .arg(p.point)
                                                   .arg(locale.toString(p.percentI, 'f', QLocale::FloatingPointShortest), p.km)
                                                   .arg(errors.size()));
}

std::optional<ExportSource> TFStatistics::exportSource() const
{
    // Part of the figures is worked out here (the root of the spread, the shares), so the
    // export copies the table as shown, its values bound row by row.
    if (RxStatistics->rowCount() == 0)
        return std::nullopt;
    // With 12 fields and 2 rows the result is "Select PPointNumber,…,PYield " plus " from (SELECT
    // ? AS PPointNumber,…,? AS PYield UNION ALL SELECT ?,…,?) Statistics". Only the first SELECT
    // names its columns, and the UNION ALL takes the names from it. The 24 values follow row by
    // row, in field order, matching the placeholders.
    QStringList fields, rows;
    for (const DBGrid::Column &c : tableColumns())
        fields << c.field;
    QStringList named;
    for (const QString &f : fields)
        named << QStringLiteral("? AS ") + f;
    const QString marks = QStringList(fields.size(), QStringLiteral("?")).join(QLatin1Char(','));
    QVariantList values;
    for (int r = 0; r < RxStatistics->rowCount(); ++r) {
        rows << QStringLiteral("SELECT ") + (r == 0 ? named.join(QLatin1Char(',')) : marks);
        for (const QString &f : fields)
            values << RxStatistics->value(r, f);
    }
    return ExportSource{QStringLiteral("Select ") + fields.join(QLatin1Char(',')) + QLatin1Char(' '),
                        QStringLiteral(" from (") + rows.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") Statistics"),
                        values};
}

} // namespace base
