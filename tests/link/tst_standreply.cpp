// A stand's result reply booked into the measurement buffer and the two result grids, in
// every mode and point kind, and the early ends of a point.
#include "bench/link/StandReply.h"
#include "common/UTools.h"

#include <QMap>
#include <QTest>

using namespace bench;

namespace {

// One recorded grid cell. A missing map entry reads back as a default Cell, so a cell never
// written has empty text and no colour.
struct Cell
{
    QString text;
    std::optional<QColor> colour;
};

/// A run window that records what is written into its grids.
struct FakeRun final : StandReplyContext
{
    bool points = true;
    // The default point that most tests use. The sensitivity, creep and register tests replace it
    // as a whole, and the end-of-point test changes only countMeasure.
    CurrentPoint point{1, 0, -1, 1, 3};
    bool timer = true;
    // Indexed by stand number. Stand 1 is in grid row 1 and stand 3 in row 2, which is why stand
    // 3's readings appear in t(col, 2).
    std::array<int, MaxStands + 1> rows{0, 1, 0, 2};
    // The tolerance band is -0.5 to 0.5. In the manual check, 0.5 stays white and -0.6 falls
    // outside and turns light red.
    double dopMin = -0.5, dop = 0.5;
    bool nextExecutes = true;

    // Keyed by (column, row). A later write to the same cell replaces the earlier one, so a test
    // sees only the last text and colour.
    QMap<QPair<int, int>, Cell> test, view;
    Cell t(int col, int row) const { return test.value({col, row}); }
    Cell v(int col, int row) const { return view.value({col, row}); }
    // Every call is appended, duplicates included, so the first test can count the four booked
    // readings as four entries for point 1.
    QList<int> hasData;
    int remaining = 0;
    int nextCalls = 0, stopCalls = 0;

    bool hasPoints() const override { return points; }
    CurrentPoint currentPoint() const override { return point; }
    bool measuring() const override { return timer; }
    int standRow(int stand) const override { return rows[std::size_t(stand)]; }
    void setPointHasData(int p) override { hasData << p; }
    void setTestCell(int col, int row, const QString &text, std::optional<QColor> colour) override
    {
        test[{col, row}] = {text, colour};
    }
    void setViewCell(int col, int row, const QString &text, std::optional<QColor> colour) override
    {
        view[{col, row}] = {text, colour};
    }
    double toleranceMin() const override { return dopMin; }
    double toleranceMax() const override { return dop; }
    void setRemaining(int seconds) override { remaining = seconds; }
    // Counts the calls and reports nextExecutes. When it is false, the "last point stops the test"
    // row expects StopAtEnd to follow.
    bool executeNext() override
    {
        ++nextCalls;
        return nextExecutes;
    }
    void StopAtEnd() override { ++stopCalls; }
};

/// Stands 1 and 3 present with positions 1..`positions` selected; 4 positions a stand.
struct Bench
{
    StandArray stands;
    // Read through of() as [point][stand].
    ResultsBuffer results = ResultsBuffer(3);
    FakeRun run;
    // The row names give the mode numbers: 0 is no run window, 1 is adjustment, 2 is verification,
    // 3 is the manual check and 4 is source control.
    int mode = 2;
    int countCH = 4;
    // The sensitivity threshold. 0 gives the plain indicator and 1 gives error registration, as in
    // the sensitivity rows.
    int sens = 0;

    explicit Bench(int positions = 4)
    {
        // Only stands 1 and 3 are present. Stand 2 stays absent so the "absent stand" row can
        // reply from it.
        for (int n : {1, 3}) {
            stands[std::size_t(n)].Present = true;
            for (int p = 1; p <= positions; ++p)
                stands[std::size_t(n)].Channel[std::size_t(p)] = true;
        }
    }
    void reply(int stand, const QByteArray &field)
    {
        // Builds a whole reply frame. The address character is '1' + stand, so stand 3 answers as
        // "/4", followed by STX, the field, ETX and a trailing NUL.
        const QByteArray bytes = QByteArray("/") + char('1' + stand) + UTools::STX + field + UTools::ETX + '\0';
        // The 3 is the reading count per position. Only the first three readings are added, as
        // readingsBeyondTheCountAreShownNotAdded shows.
        ParseStandReply(stand, bytes, StandReplyInput{mode, 3, countCH, sens, stands, results}, run);
    }
    StandResults &of(int stand, int point = 1) { return results[std::size_t(point)][std::size_t(stand)]; }
};

} // namespace

class TstStandReply : public QObject
{
    Q_OBJECT
private slots:
    void errorReadingsAndStatistics();
    void readingsBeyondTheCountAreShownNotAdded();
    void positionsFoundByTheirOwnGroup();
    void whatIsNotBooked_data();
    void whatIsNotBooked();
    void sensitivity_data();
    void sensitivity();
    void creepShowsOnTheSecondPulse();
    void registerAdvancesByWholeDivisions();
    void registerAdvanceInEveryConstantUnit_data();
    void registerAdvanceInEveryConstantUnit();
    void manualCheckAgainstTheTolerance();
    void verificationPointEndsWhenEnoughReadings_data();
    void verificationPointEndsWhenEnoughReadings();
};

void TstStandReply::errorReadingsAndStatistics()
{
    Bench b;
    // One reply may carry several positions. Here position 1 gets 0.2 and position 2 gets 1.5.
    b.reply(3, "1(0.2)2(1.5)");
    b.reply(3, "1(0.4)");
    b.reply(3, "1(-0.3)");
    const StandResults &r = b.of(3);
    QCOMPARE(r.Count[1], 3.0);
    QCOMPARE(r.Last[1], -0.3);
    // (0.2 + 0.4 - 0.3) / 3 = 0.1.
    QVERIFY(qAbs(r.Mean[1] - 0.1) < 1e-12);
    // Population deviation of 0.2, 0.4, -0.3.
    QVERIFY(qAbs(r.Deviation[1] - std::sqrt((0.01 + 0.09 + 0.16) / 3)) < 1e-12);
    QCOMPARE(r.Count[2], 1.0);
    QCOMPARE(b.of(1).Count[1], 0.0); // stand 1 had nothing

    // Stand 3 is in grid row 2; its meters start after stand 1's four in the overview.
    QCOMPARE(b.run.t(1, 2).text, QString("-0.3"));
    QCOMPARE(b.run.t(1, 2).colour, std::optional<QColor>(CellWhite));
    QCOMPARE(b.run.t(2, 2).colour, std::optional<QColor>(CellLightRed)); // 1.5 > 1
    // In the overview, stand 3's position 2 lands in column 4 + 2 = 6.
    QCOMPARE(b.run.v(6, 1).text, QString("1.5"));
    QCOMPARE(b.run.v(6, 1).colour, std::optional<QColor>(CellLightRed));
    QCOMPARE(b.run.hasData, (QList<int>{1, 1, 1, 1}));
}

void TstStandReply::readingsBeyondTheCountAreShownNotAdded()
{
    Bench b; // PCountMeasure 3
    for (const char *v : {"0.1", "0.2", "0.3", "0.9"})
        b.reply(1, QByteArray("1(") + v + ")");
    // The fourth reading, 0.9, is past the count of 3. Count and Last stay at the third reading.
    QCOMPARE(b.of(1).Count[1], 3.0);
    QCOMPARE(b.of(1).Last[1], 0.3);
    // The grid still shows the fourth reading.
    QCOMPARE(b.run.t(1, 1).text, QString("0.9"));

    // Adjustment keeps adding as long as the point runs, timer or not.
    Bench a;
    a.mode = 1;
    a.run.timer = false;
    for (int i = 0; i < 5; ++i)
        a.reply(1, "1(0.1)");
    QCOMPARE(a.of(1).Count[1], 5.0);
}

void TstStandReply::positionsFoundByTheirOwnGroup()
{
    Bench b(12);
    b.countCH = 12;
    // With twelve positions, two-digit groups such as "10(" must be read as positions 10, 11 and
    // 12, not as position 1.
    b.reply(1, "1(0.01)2(0.02)3(0.03)4(0.04)5(0.05)6(0.06)7(0.07)8(0.08)9(0.09)10(0.1)11(0.11)12(0.12)");
    QCOMPARE(b.run.t(10, 1).text, QString("0.1"));
    QCOMPARE(b.run.t(11, 1).text, QString("0.11"));
    QCOMPARE(b.run.t(12, 1).text, QString("0.12"));
    QCOMPARE(b.of(1).Last[12], 0.12);

    // Position 1 is missing: "11(" must not be read as position 1's group.
    Bench c(12);
    c.countCH = 12;
    // "1(" occurs inside both "11(" and "21(". Position 21 is beyond countCH, so only position 11
    // gets a value.
    c.reply(1, "11(0.5)21(0.7)");
    QVERIFY(!c.run.test.contains(qMakePair(1, 1)));
    QCOMPARE(c.of(1).Count[1], 0.0);
    QCOMPARE(c.run.t(11, 1).text, QString("0.5"));
}

void TstStandReply::whatIsNotBooked_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("timer");
    QTest::addColumn<bool>("points");
    QTest::addColumn<int>("stand");
    QTest::addColumn<QByteArray>("field");

    QTest::newRow("verification with the timer stopped") << 2 << false << true << 1 << QByteArray("1(0.1)");
    QTest::newRow("adjustment without points") << 1 << true << false << 1 << QByteArray("1(0.1)");
    // A reading of -201 is not booked.
    QTest::newRow("no measurement marker") << 2 << true << true << 1 << QByteArray("1(-201)");
    // A reading of -250 is not booked either, even in adjustment mode.
    QTest::newRow("below the marker") << 1 << true << true << 1 << QByteArray("1(-250)");
    // countCH is 5, but Bench(4) selects only positions 1 to 4, so position 5 is parsed but has no
    // meter.
    QTest::newRow("position without a meter") << 2 << true << true << 1 << QByteArray("5(0.1)");
    QTest::newRow("absent stand") << 2 << true << true << 2 << QByteArray("1(0.1)");
    QTest::newRow("no run window mode") << 0 << true << true << 1 << QByteArray("1(0.1)");
    QTest::newRow("source control") << 4 << true << true << 1 << QByteArray("1(0.1)");
}

void TstStandReply::whatIsNotBooked()
{
    QFETCH(int, mode);
    QFETCH(bool, timer);
    QFETCH(bool, points);
    QFETCH(int, stand);
    QFETCH(QByteArray, field);
    Bench b(4);
    // Lets position 5 be a real position of the reply, which the "position without a meter" row
    // needs.
    b.countCH = 5;
    b.mode = mode;
    b.run.timer = timer;
    b.run.points = points;
    b.reply(stand, field);
    QVERIFY(b.run.test.isEmpty());
    QVERIFY(b.run.view.isEmpty());
    QCOMPARE(b.of(1).Count[1], 0.0);
    // Last still holding NoValue shows that the reading was never stored.
    QCOMPARE(b.of(1).Last[1], NoValue);
}

void TstStandReply::sensitivity_data()
{
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QString>("firstTest"); // stand 1's cells after its first pulse
    QTest::addColumn<QString>("firstView");
    QTest::addColumn<QString>("secondTest"); // and after its second
    QTest::addColumn<QString>("secondView");

    QTest::newRow("indicator") << 0 << "Есть" << "_ _ _" << "Есть" << "_ _ _";
    QTest::newRow("error registration") << 1 << "_ _ _" << "_ _ _" << "7" << "7";
}

void TstStandReply::sensitivity()
{
    QFETCH(int, threshold);
    QFETCH(QString, firstTest);
    QFETCH(QString, firstView);
    QFETCH(QString, secondTest);
    QFETCH(QString, secondView);
    Bench b(1);
    b.sens = threshold;
    // Replaces the whole default point for this test.
    b.run.point = {1, 1, 0, 0, 0};

    b.reply(1, "1(7)");
    QCOMPARE(b.run.t(1, 1).text, firstTest);
    QCOMPARE(b.run.v(1, 1).text, firstView);
    // Stand 3's single pulse completes the first round, since stands 1 and 3 each have one meter
    // here.
    b.reply(3, "1(5)");
    // Every meter has pulsed once: enough for the indicator, not for error registration.
    QCOMPARE(b.run.remaining, threshold == 0 ? 1 : 0);

    // Cleared so that the next setRemaining call, if any, can be seen.
    b.run.remaining = 0;
    b.reply(1, "1(7)");
    QCOMPARE(b.run.t(1, 1).text, secondTest);
    QCOMPARE(b.run.v(1, 1).text, secondView);
    QCOMPARE(b.run.remaining, threshold == 0 ? 1 : 0); // stand 3 has only one pulse yet
    b.reply(3, "1(5)");
    // Once every meter has pulsed twice, both thresholds call setRemaining(1).
    QCOMPARE(b.run.remaining, 1);
}

void TstStandReply::creepShowsOnTheSecondPulse()
{
    Bench b(1);
    // A point whose results go to point 2. The view cell is in row 2, and the booking is read back
    // through of(1, 2).
    b.run.point = {2, 2, 0, 0, 0};
    b.reply(1, "1(1)");
    QCOMPARE(b.run.t(1, 1).text, QString("_ _ _"));
    QCOMPARE(b.run.v(1, 2).text, QString("_ _ _"));
    // Only the second pulse turns the cell to "Есть" in light red. Both pulses are counted.
    b.reply(1, "1(2)");
    QCOMPARE(b.run.t(1, 1).text, QString("Есть"));
    QCOMPARE(b.run.t(1, 1).colour, std::optional<QColor>(CellLightRed));
    QCOMPARE(b.run.v(1, 2).colour, std::optional<QColor>(CellLightRed));
    QCOMPARE(b.of(1, 2).Count[1], 2.0);
}

void TstStandReply::registerAdvancesByWholeDivisions()
{
    Bench b(2);
    b.run.point = {1, 3, 0, 0, 0};
    TStend &s = b.stands[1];
    s.CenaDel = 0.1;      // kWh a division
    s.ReductRate = 1000;  // pulses a kWh: 100 pulses a division
    b.of(1).Last[1] = 1234.5; // the start reading entered by the operator
    b.of(1).Last[2] = 10;
    // 250 pulses hold 2 whole divisions of 100, so the register shows 1234.5 + 0.2. Count keeps
    // the raw 250 pulses.
    b.reply(1, "1(250)2(99.6)");
    QCOMPARE(b.of(1).Count[1], 250.0);
    QCOMPARE(b.run.t(1, 1).text, UTools::FloatToWire(1234.5 + 0.2));
    QCOMPARE(b.run.v(1, 1).text, UTools::FloatToWire(1234.5 + 0.2));
    QCOMPARE(b.run.t(2, 1).text, UTools::FloatToWire(10 + 0.1)); // 99.6 pulses count as 100

    // A type without a division value advances nothing instead of dividing by zero.
    s.CenaDel = 0;
    // With CenaDel 0 the register stays at the start reading.
    b.reply(1, "1(250)");
    QCOMPARE(b.run.t(1, 1).text, UTools::FloatToWire(1234.5));
}

void TstStandReply::registerAdvanceInEveryConstantUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("constant");
    // 1 kWh given to a 1600 imp/kWh meter, stated in each unit a type may carry: 1600
    // pulses, and with 0.1 kWh a division the register shows 1 kWh more.
    QTest::newRow("imp/kWh") << 1 << 1600.0;
    // 1 / 1600 = 0.000625 kWh per pulse.
    QTest::newRow("kWh/imp") << 2 << 0.000625;
    // 3,600,000 W·s per kWh / 1600 = 2250 W·s per pulse.
    QTest::newRow("W*s/imp") << 3 << 2250.0;
}

void TstStandReply::registerAdvanceInEveryConstantUnit()
{
    QFETCH(int, unit);
    QFETCH(double, constant);
    Bench b(1);
    b.run.point = {1, 3, 0, 0, 0};
    TStend &s = b.stands[1];
    s.CenaDel = 0.1;
    s.IdentReductRate = unit;
    s.ReductRate = constant;
    b.of(1).Last[1] = 1234.5;
    // 1600 pulses at 160 pulses a division (1600 × 0.1) give 10 divisions, which is 1.0 kWh.
    b.reply(1, "1(1600)");
    QCOMPARE(b.run.t(1, 1).text, UTools::FloatToWire(1234.5 + 1.0));
    // The shown register is the start reading plus this reply's divisions: 479 / 160 ≈ 2.99 gives
    // 2, so 1234.5 + 0.2, not added to the earlier 1.0.
    b.reply(1, "1(479)"); // 2 whole divisions of 160 pulses
    QCOMPARE(b.run.t(1, 1).text, UTools::FloatToWire(1234.5 + 0.2));
}

void TstStandReply::manualCheckAgainstTheTolerance()
{
    Bench b;
    // Manual check with the timer stopped. Cells are coloured against the tolerance, but nothing
    // is booked and the overview is not touched.
    b.mode = 3;
    b.run.timer = false;
    b.reply(1, "1(0.5)2(-0.6)3(-201)");
    QCOMPARE(b.run.t(1, 1).colour, std::optional<QColor>(CellWhite));
    QCOMPARE(b.run.t(2, 1).text, QString("-0.6"));
    QCOMPARE(b.run.t(2, 1).colour, std::optional<QColor>(CellLightRed));
    // The -201 reading is not written at all.
    QVERIFY(!b.run.test.contains(qMakePair(3, 1)));
    QVERIFY(b.run.view.isEmpty());
    QCOMPARE(b.of(1).Count[1], 0.0);
}

void TstStandReply::verificationPointEndsWhenEnoughReadings_data()
{
    QTest::addColumn<int>("countMeasure");
    QTest::addColumn<bool>("nextExecutes");
    QTest::addColumn<QList<QByteArray>>("stand1");
    QTest::addColumn<QList<QByteArray>>("stand3");
    QTest::addColumn<int>("nextCalls");
    QTest::addColumn<int>("stopCalls");

    // Two readings asked: the average count over meters that have any reaches 2.
    QTest::newRow("average reaches the count")
        << 2 << true << QList<QByteArray>{"1(0.1)2(0.1)", "1(0.1)2(0.1)"}
        << QList<QByteArray>{"1(0.1)2(0.1)", "1(0.1)2(0.1)"} << 1 << 0;
    // Stand 1's two positions average 2 readings, which is short of 3, and stand 3 has none to
    // raise it.
    QTest::newRow("average short of the count")
        << 3 << true << QList<QByteArray>{"1(0.1)2(0.1)", "1(0.1)2(0.1)"} << QList<QByteArray>{} << 0 << 0;
    // executeNext returns false here, so the point ends with StopAtEnd as well.
    QTest::newRow("last point stops the test")
        << 2 << false << QList<QByteArray>{"1(0.1)2(0.1)", "1(0.1)2(0.1)"} << QList<QByteArray>{} << 1 << 1;
    // One reading asked: only when no meter is left without one.
    QTest::newRow("single reading, a meter still empty")
        << 1 << true << QList<QByteArray>{"1(0.1)2(0.1)"} << QList<QByteArray>{"1(0.1)"} << 0 << 0;
    // Every selected meter on both stands now has one reading, so the point ends.
    QTest::newRow("single reading, all in")
        << 1 << true << QList<QByteArray>{"1(0.1)2(0.1)"} << QList<QByteArray>{"1(0.1)2(0.1)"} << 1 << 0;
}

void TstStandReply::verificationPointEndsWhenEnoughReadings()
{
    QFETCH(int, countMeasure);
    QFETCH(bool, nextExecutes);
    QFETCH(QList<QByteArray>, stand1);
    QFETCH(QList<QByteArray>, stand3);
    QFETCH(int, nextCalls);
    QFETCH(int, stopCalls);
    // Two positions on each of stands 1 and 3, so four meters in all.
    Bench b(2);
    b.run.point.countMeasure = countMeasure;
    b.run.nextExecutes = nextExecutes;
    for (const QByteArray &field : stand1)
        b.reply(1, field);
    b.run.nextCalls = 0; // count only the reply that completes the point
    b.run.stopCalls = 0;
    for (const QByteArray &field : stand3)
        b.reply(3, field);
    if (stand3.isEmpty())
        b.reply(3, "9(0)"); // a reply with nothing for the meters still decides
    QCOMPARE(b.run.nextCalls, nextCalls);
    QCOMPARE(b.run.stopCalls, stopCalls);
}

QTEST_GUILESS_MAIN(TstStandReply)
#include "tst_standreply.moc"
