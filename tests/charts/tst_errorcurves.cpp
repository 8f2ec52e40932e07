// The error curves: which readings are marked outside their limits, the curves made from
// stored results, and the chart drawing what the model holds only once it is shown.
#include "charts/ChartPage.h"
#include "charts/ErrorChart.h"
#include "charts/ErrorCurves.h"

#include <QAreaSeries>
#include <QImage>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QTest>

using charts::CurvePoint;
using charts::ErrorCurves;
using charts::ResultRow;

// Each private slot runs as one test; a slot ending in _data fills the table of rows that the slot
// of the same name without the suffix reads through QFETCH.
class TstErrorCurves : public QObject
{
    Q_OBJECT
private slots:
    void readingsOutsideTheirLimits_data();
    void readingsOutsideTheirLimits();
    void curvesFromStoredResults();
    void chartDrawsWhatIsThereOnceShown();
};

void TstErrorCurves::readingsOutsideTheirLimits_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    // A QVariant is used so that an invalid one can stand for a missing reading, which the test
    // turns into std::nullopt.
    QTest::addColumn<QVariant>("reading"); // invalid: no reading
    QTest::addColumn<bool>("outside");
    QTest::newRow("inside") << -1.0 << 1.0 << QVariant(0.5) << false;
    QTest::newRow("on the upper limit") << -1.0 << 1.0 << QVariant(1.0) << false;
    QTest::newRow("on the lower limit") << -1.0 << 1.0 << QVariant(-1.0) << false;
    // The rows expect readings to be compared after rounding to three decimals: 1.0004 becomes
    // 1.000 and stays inside, while 1.0006 becomes 1.001 and is marked.
    QTest::newRow("rounds onto the limit") << -1.0 << 1.0 << QVariant(1.0004) << false;
    // 0.5005 lies halfway between 0.500 and 0.501; the row expects the tie to go to the even
    // digit, 0.500, which lands on the limit.
    QTest::newRow("ties to even onto it") << -0.5 << 0.5 << QVariant(0.5005) << false;
    QTest::newRow("rounds past it") << -1.0 << 1.0 << QVariant(1.0006) << true;
    QTest::newRow("below") << -1.0 << 1.0 << QVariant(-1.2) << true;
    QTest::newRow("narrow asymmetric") << -0.2 << 0.5 << QVariant(-0.3) << true;
    QTest::newRow("no reading is not marked") << -1.0 << 1.0 << QVariant() << false;
}

void TstErrorCurves::readingsOutsideTheirLimits()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QVariant, reading);
    QFETCH(bool, outside);
    ErrorCurves curves;
    // One point with these limits and one meter, so both indexes are 0; setError, error and
    // outside take the meter index first and the point index second.
    curves.reset({{"5 / 1", min, max}}, {"№1"});
    curves.setError(0, 0, reading.isValid() ? std::optional(reading.toDouble()) : std::nullopt);
    QCOMPARE(curves.outside(0, 0), outside);
    // With only one point and one meter, the any-outside summary must agree with the single cell.
    QCOMPARE(curves.anyOutside(0), outside);
}

void TstErrorCurves::curvesFromStoredResults()
{
    // Out of order, as a query may give them; meter B has no reading at point 3.
    const QList<ResultRow> rows{
        {"B", 3, 100, "0.5 L", std::nullopt, -1.5, 1.5},
        {"A", 3, 100, "0.5 L", 0.25, -1.5, 1.5},
        {"A", 1, 5, "1", 1.2, -1.5, 1.5},
        {"B", 1, 5, "1", -0.4, -1.5, 1.5},
        {"A", 2, 10, "1", 1.1, -1, 1},
    };
    ErrorCurves curves;
    charts::fillFromResults(curves, rows);
    // Meters keep the order in which they first appear in the rows, here B before A, and are not
    // sorted.
    QCOMPARE(curves.meters(), (QStringList{"B", "A"}));
    QCOMPARE(curves.points().size(), 3);
    // Points are ordered by their number, whatever order the rows came in; the label joins the
    // row's third and fourth fields with " / ".
    QCOMPARE(curves.points()[0].label, QString("5 / 1"));
    QCOMPARE(curves.points()[1].label, QString("10 / 1"));
    QCOMPARE(curves.points()[2].label, QString("100 / 0.5 L"));
    // The limits come from the row of that point, so point 2 has ±1 while the others have ±1.5.
    QCOMPARE(curves.points()[1].max, 1.0);
    QCOMPARE(curves.error(1, 0), std::optional(1.2));
    QCOMPARE(curves.error(0, 1), std::optional<double>()); // B was not read at point 2
    QCOMPARE(curves.error(0, 2), std::optional<double>());
    QVERIFY(!curves.outside(1, 0)); // 1.2 within ±1.5
    QVERIFY(curves.outside(1, 1));  // 1.1 beyond ±1
    // The range reaches ±1.5, beyond the readings' own span of -0.4 to 1.2, so the limits are
    // included in it.
    QCOMPARE(curves.valueRange(), std::make_pair(-1.5, 1.5));
}

void TstErrorCurves::chartDrawsWhatIsThereOnceShown()
{
    ErrorCurves curves;
    // The chart is built on the model before reset, so it must follow changes made to the model
    // afterwards.
    charts::ErrorChart chart(curves);
    chart.resize(800, 500);
    curves.reset({{"5 / 1", -1, 1}, {"100 / 1", -0.5, 0.5}}, {"№1", "№2", "№3"});
    curves.setError(0, 0, 0.2);
    curves.setError(1, 1, 0.7); // outside
    // Hidden: nothing drawn yet.
    QVERIFY(chart.curveSeries().isEmpty());

    chart.show();
    // The check waits for exposure because the chart builds its series only once it is shown.
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    // There is one series per meter, even for meters that have no reading yet.
    QCOMPARE(chart.curveSeries().size(), 3);
    QCOMPARE(chart.curveSeries()[0]->points(), (QList<QPointF>{{0, 0.2}}));
    // Marks are placed at x = point index; only meter 1 at point 1 (0.7 against ±0.5) is outside.
    QCOMPARE(chart.outsideMarks()->points(), (QList<QPointF>{{1, 0.7}}));

    // Readings follow while shown; one coming back inside loses its mark.
    curves.setError(2, 0, -1.5);
    // 0.4 is inside ±0.5, so that mark goes, and -1.5 below -1 at point 0 becomes the only one.
    curves.setError(1, 1, 0.4);
    QCOMPARE(chart.curveSeries()[2]->points(), (QList<QPointF>{{0, -1.5}}));
    QCOMPARE(chart.outsideMarks()->points(), (QList<QPointF>{{0, -1.5}}));

    chart.highlight(1);
    QVERIFY(chart.curveSeries()[1]->pen().width() > chart.curveSeries()[0]->pen().width());

    const QImage page = charts::chartImage({"Стенд 1", "Тест: Класс 1"}, chart, 800, 500);
    QCOMPARE(page.size(), QSize(800, 500));
    // Sampling two pixels only shows that something other than white was drawn onto the page.
    QVERIFY(page.pixelColor(400, 300) != QColor(Qt::white) || page.pixelColor(200, 200) != QColor(Qt::white));
}

QTEST_MAIN(TstErrorCurves)
#include "tst_errorcurves.moc"
