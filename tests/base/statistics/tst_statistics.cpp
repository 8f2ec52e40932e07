// "Статистика": the figures per test point and the meters' verdicts against values worked
// out here from the readings the small archive holds, the period and the type/test choice,
// the histogram's bins and limit marks, and the window with its messages and its export.
#include "base/data/MemoryTable.h"
#include "base/export/ExportSource.h"
#include "base/statistics/ErrorHistogram.h"
#include "base/statistics/StatisticsQuery.h"
#include "base/statistics/TFStatistics.h"
#include "common/Database.h"
#include "common/Verdict.h"
#include "tests/base/statistics/StatisticsArchive.h"
#include "tests/fixtures/BaseWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace base::statistics;

namespace {

struct Expected
{
    qint64 count = 0;
    double mean = 0, deviation = 0, min = 0, max = 0;
    qint64 within = 0;
};

/// Worked out the plain way: two passes, the verdict rule per reading.
Expected expected(const QList<double> &values, double minLimit, double maxLimit)
{
    Expected e;
    e.count = values.size();
    e.min = *std::min_element(values.begin(), values.end());
    e.max = *std::max_element(values.begin(), values.end());
    for (const double v : values)
        e.mean += v / double(values.size());
    for (const double v : values)
        e.deviation += (v - e.mean) * (v - e.mean);
    e.deviation = values.size() > 1 ? std::sqrt(e.deviation / double(values.size() - 1)) : 0;
    for (const double v : values)
        e.within += verdict::withinLimits(v, minLimit, maxLimit) ? 1 : 0;
    return e;
}

} // namespace

class TestStatistics : public QObject
{
    Q_OBJECT

private slots:
    void figuresPerPointAndVerdicts();
    void periodAndChoiceFilters_data();
    void periodAndChoiceFilters();
    void histogramBinsAndLimits();
    void windowCountsShowsAndExports();
};

namespace {

/// The archive in a working folder (on the test server in the server pass), open on its own
/// connection while the object lives.
struct OpenArchive
{
    fixtures::WorkDir dir{true, false};
    fixtures::StatisticsArchive archive;
    QString connection = QStringLiteral("statistics");
    bool ready = !fixtures::openArchive(dir, connection) && archive.write(db());
    ~OpenArchive() { Database::close(connection); }
    QSqlDatabase db() const { return QSqlDatabase::database(connection); }
    Choice choice() const { return {QDate(2026, 3, 1), QDate(2026, 6, 30), archive.tipA, archive.testT1}; }
};

} // namespace

void TestStatistics::figuresPerPointAndVerdicts()
{
    OpenArchive a;
    QVERIFY(a.ready);
    QString error;
    const QList<PointFigures> points = pointFigures(a.db(), a.choice(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(points.size(), 3);
    for (const PointFigures &p : points) {
        const auto [min, max] = a.archive.limits.value(p.point);
        const Expected e = expected(a.archive.readings.value(p.point), min, max);
        QCOMPARE(p.count, e.count); // the empty error at point 2 is no reading
        QVERIFY(qAbs(*p.mean - e.mean) < 1e-9);
        QCOMPARE(p.min, e.min);
        QCOMPARE(p.max, e.max);
        QCOMPARE(p.within, e.within); // 1.0 and -1.0 on their limits pass, 1.5 does not
        QCOMPARE(p.minLimit, min);
        QCOMPARE(p.maxLimit, max);
        QCOMPARE(p.percentI, p.point * 10.0);
        if (e.count < 2)
            QVERIFY(!p.deviation); // one reading has no spread
        else
            QVERIFY(qAbs(*p.deviation - e.deviation) < 1e-9);
        QVERIFY(qAbs(*p.yield() - 100.0 * double(e.within) / double(e.count)) < 1e-9);
    }
    QCOMPARE(points[1].km, QStringLiteral("0.5 L"));
    QCOMPARE(points[0].within, 3);

    const TotalFigures total = totalFigures(a.db(), a.choice(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(total.fit, 2);
    QCOMPARE(total.notFit, 1);
    QCOMPARE(total.noData, 1);
    QVERIFY(qAbs(*total.yield() - 200.0 / 3.0) < 1e-9); // among the meters with a verdict

    QList<double> errors = pointErrors(a.db(), a.choice(), 2, &error);
    std::sort(errors.begin(), errors.end());
    QCOMPARE(errors, (QList<double>{-0.3, 0.999, 1.0}));
}

void TestStatistics::periodAndChoiceFilters_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("otherTip");
    QTest::addColumn<bool>("otherTest");
    QTest::addColumn<int>("meters");
    QTest::addColumn<int>("atPoint1");
    // The period's days are whole: its first and last millisecond belong to it.
    QTest::newRow("the period") << QDate(2026, 3, 1) << QDate(2026, 6, 30) << false << false << 4 << 4;
    QTest::newRow("a day earlier") << QDate(2026, 2, 28) << QDate(2026, 6, 30) << false << false << 5 << 5;
    QTest::newRow("a day later") << QDate(2026, 3, 1) << QDate(2026, 7, 1) << false << false << 5 << 5;
    QTest::newRow("one day") << QDate(2026, 6, 30) << QDate(2026, 6, 30) << false << false << 1 << 1;
    QTest::newRow("other type") << QDate(2026, 3, 1) << QDate(2026, 6, 30) << true << false << 1 << 1;
    QTest::newRow("other test") << QDate(2026, 3, 1) << QDate(2026, 6, 30) << false << true << 1 << 1;
    QTest::newRow("nothing") << QDate(2025, 1, 1) << QDate(2025, 12, 31) << false << false << 0 << 0;
}

void TestStatistics::periodAndChoiceFilters()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, otherTip);
    QFETCH(bool, otherTest);
    QFETCH(int, meters);
    QFETCH(int, atPoint1);
    OpenArchive a;
    QVERIFY(a.ready);
    const Choice c{from, to, otherTip ? a.archive.tipB : a.archive.tipA, otherTest ? a.archive.testT2 : a.archive.testT1};
    QVERIFY(choiceProblem(c).isEmpty());
    QString error;
    const QList<PointFigures> points = pointFigures(a.db(), c, &error);
    const TotalFigures total = totalFigures(a.db(), c, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(total.fit + total.notFit + total.noData, meters);
    QCOMPARE(points.isEmpty() ? 0 : points.first().count, atPoint1);
    if (meters == 0)
        QVERIFY(!total.yield());
}

void TestStatistics::histogramBinsAndLimits()
{
    // Readings between the limits and beyond the upper one: the range runs from the lower
    // limit to the largest reading, 20 bins of 0.15.
    const QList<double> errors{-0.5, 0.0, 0.0, 1.0, 1.999, 2.0};
    const ErrorHistogram h = errorHistogram(errors, -1.0, 1.0);
    QCOMPARE(h.bins.size(), 20);
    QCOMPARE(h.bins.first().from, -1.0);
    QCOMPARE(h.bins.last().to, 2.0);
    QCOMPARE(h.minLimit, -1.0);
    QCOMPARE(h.maxLimit, 1.0);
    int total = 0;
    for (int i = 0; i < h.bins.size(); ++i) {
        const Bin &b = h.bins[i];
        QVERIFY(qAbs(b.to - b.from - 0.15) < 1e-9);
        if (i > 0)
            QCOMPARE(b.from, h.bins[i - 1].to);
        int inside = 0;
        for (const double e : errors)
            inside += (e >= b.from && (e < b.to || (i == h.bins.size() - 1 && e <= b.to))) ? 1 : 0;
        QCOMPARE(b.count, inside);
        total += b.count;
    }
    QCOMPARE(total, errors.size()); // the largest reading in the last bin, none lost
    QCOMPARE(h.largest, 2);

    // All readings on one value, limits on it too: still a range to draw, the value inside.
    const ErrorHistogram flat = errorHistogram({0.3, 0.3}, 0.3, 0.3, 4);
    QCOMPARE(flat.bins.first().from, -0.2);
    QCOMPARE(flat.bins.last().to, 0.8);
    QCOMPARE(flat.bins[2].count, 2);
    // No readings: empty bins over the limits.
    const ErrorHistogram none = errorHistogram({}, -2.0, 2.0);
    QCOMPARE(none.bins.first().from, -2.0);
    QCOMPARE(none.largest, 0);
}

void TestStatistics::windowCountsShowsAndExports()
{
    fixtures::BaseWindow w;
    QVERIFY(w.startAndLogin());
    fixtures::StatisticsArchive archive;
    QVERIFY(archive.write(w.dm().database()));
    QAction *open = w.main().findChild<QAction *>(QStringLiteral("AStatistics"));
    QVERIFY(open);
    QVERIFY(w.main().MData->actions().contains(open));
    open->trigger();
    auto &s = w.child<base::TFStatistics>();
    QCOMPARE(w.main().mdiArea()->activeSubWindow(), &s);
    for (QWidget *control : std::initializer_list<QWidget *>{s.DateFrom, s.DateTo, s.CBTip, s.CBTest, s.BCalculate})
        QVERIFY(!control->accessibleName().isEmpty());
    QCOMPARE(s.DateTo->date(), QDate::currentDate());
    QCOMPARE(s.DateFrom->date(), QDate::currentDate().addYears(-1));

    // The demo's types and tests are offered too; the archive's are chosen by key.
    s.CBTip->setCurrentIndex(s.CBTip->findData(archive.tipA));
    s.CBTest->setCurrentIndex(s.CBTest->findData(archive.testT1));
    QVERIFY(s.CBTip->currentIndex() >= 0 && s.CBTest->currentIndex() >= 0);

    // A period without runs: told, and nothing shows.
    const int before = w.prompts.texts().size();
    s.DateFrom->setDate(QDate(2020, 1, 1));
    s.DateTo->setDate(QDate(2020, 12, 31));
    QVERIFY(!s.BCalculateClick());
    QCOMPARE(w.prompts.texts().size(), before + 1);
    QVERIFY(w.prompts.texts().last().contains(QStringLiteral("нет поверок")));
    QCOMPARE(s.RxStatistics->rowCount(), 0);

    s.DateFrom->setDate(QDate(2026, 3, 1));
    s.DateTo->setDate(QDate(2026, 6, 30));
    QTest::mouseClick(s.BCalculate, Qt::LeftButton);
    QCOMPARE(s.RxStatistics->rowCount(), 3);
    QCOMPARE(s.RxStatistics->value(0, QStringLiteral("PCount")).toLongLong(), 4);
    QCOMPARE(s.RxStatistics->value(0, QStringLiteral("PYield")).toDouble(), 75.0);
    QVERIFY(s.RxStatistics->value(2, QStringLiteral("PDeviation")).isNull());
    QVERIFY(s.LTotal->text().contains(QStringLiteral("годен: 2, не годен: 1, нет данных: 1")));
    // The first point's histogram shows; another row, another point.
    QCOMPARE(s.histogram().bins.size(), 20);
    QCOMPARE(s.histogram().maxLimit, 1.0);
    s.RxStatistics->setCurrentRow(2);
    QCOMPARE(s.histogram().minLimit, -0.5);
    int counted = 0;
    for (const Bin &b : s.histogram().bins)
        counted += b.count;
    QCOMPARE(counted, 1);

    // A reversed period is refused and the figures stay.
    const int boxes = w.prompts.texts().size();
    s.DateFrom->setDate(QDate(2026, 7, 1));
    QVERIFY(!s.BCalculateClick());
    QCOMPARE(w.prompts.texts().size(), boxes + 1);
    QVERIFY(w.prompts.texts().last().contains(QStringLiteral("позже")));
    QCOMPARE(s.RxStatistics->rowCount(), 3);

    // "Экспорт" copies the table as shown, on either engine.
    const std::optional<base::ExportSource> source = base::exportSourceOf(w.dm(), *s.DBStatistics);
    QVERIFY(source);
    QSqlQuery q = w.run(source->statement(), source->values);
    int rows = 0;
    while (q.next()) {
        QCOMPARE(q.value(0).toInt(), s.RxStatistics->value(rows, QStringLiteral("PPointNumber")).toInt());
        QCOMPARE(q.value(3).toLongLong(), s.RxStatistics->value(rows, QStringLiteral("PCount")).toLongLong());
        ++rows;
    }
    QCOMPARE(rows, 3);
}

QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
