// The group protocol's report table for a stand: which steps it shows, the texts and verdicts
// per position for each kind of step, and the header field list.
#include "bench/data/GroupProtocol.h"
#include "report/ProtocolTable.h"

#include <QTest>

#include <cmath>

using namespace bench;
using namespace bench::protocol;

namespace {

int column(const QString &name)
{
    return int(reports::tableColumns().indexOf(name));
}

/// One step of `mode` for stand 1 with positions 1..3 fitted; `fill` sets the buffer.
struct Table
{
    QList<Step> steps;
    ResultsBuffer results;
    std::vector<quint8> hasData;
    TStend stand;
    int threshold = 0;

    Table()
    {
        stand.Present = true;
        for (int p = 1; p <= 3; ++p)
            stand.Channel[std::size_t(p)] = true;
    }
    StandResults &step(int mode, double min = -1, double max = 1, double km = 1, int lc = 0)
    {
        Step s;
        s.number = int(steps.size()) + 1;
        s.mode = mode;
        s.km = km;
        s.lc = lc;
        s.measureMin = min;
        s.measureMax = max;
        steps << s;
        results.resize(std::size_t(s.number + 1));
        hasData.resize(std::size_t(s.number + 1), 1);
        return results[std::size_t(s.number)][1];
    }
    QList<QVariantList> rows() const { return tableRows(steps, results, hasData, 1, stand, 4, threshold); }
    /// MeasureAverage, MeasureSKO and Result of `position` in `row`; a number as the workbook
    /// shows it (three decimals), marked "n:" so that a text of the same digits differs.
    QStringList cell(int row, int position) const
    {
        const QVariantList r = rows().at(row);
        const auto shown = [&](const QString &name) {
            const QVariant v = r.at(column(name.arg(position)));
            return v.typeId() == QMetaType::Double ? QStringLiteral("n:") + QString::number(v.toDouble(), 'f', 3)
                                                   : v.toString();
        };
        return {shown(QStringLiteral("MeasureAverage%1")), shown(QStringLiteral("MeasureSKO%1")),
                shown(QStringLiteral("Result%1"))};
    }
};

} // namespace

class TstGroupProtocol : public QObject
{
    Q_OBJECT
private slots:
    void verdictsPerStepKind_data();
    void verdictsPerStepKind();
    void unselectedPositionAndStepsLeftOut();
    void conclusionPerMeter();
    void stepColumns();
    void headerFields();
};

void TstGroupProtocol::verdictsPerStepKind_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<double>("mean");  // error step: the mean; special: the count; register: the verdict sum
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("error 0.12") << 0 << 0 << 0.12 << QStringList{"n:0.120", "n:0.010", "Годен"};
    // A value on a limit is within it, judged as printed: 0.9996 prints 1.000.
    QTest::newRow("error 0.9996 prints 1.000, on the limit") << 0 << 0 << 0.9996 << QStringList{"n:1.000", "n:0.010", "Годен"};
    QTest::newRow("error -1.0 at the limit") << 0 << 0 << -1.0 << QStringList{"n:-1.000", "n:0.010", "Годен"};
    QTest::newRow("error 1.0005 prints 1.000 (ties to even)") << 0 << 0 << 1.0005 << QStringList{"n:1.000", "n:0.010", "Годен"};
    QTest::newRow("error -1.0006 prints -1.001") << 0 << 0 << -1.0006 << QStringList{"n:-1.001", "n:0.010", "Не Годен"};
    QTest::newRow("error, no reading") << 0 << 0 << NoValue << QStringList{"нет данных", "", "Не Годен"};
    QTest::newRow("sensitivity 1 pulse, threshold 1") << 1 << 1 << 1.0 << QStringList{"нет", "нет", "Не Годен"};
    QTest::newRow("sensitivity 2 pulses, threshold 1") << 1 << 1 << 2.0 << QStringList{"есть", "есть", "-"};
    QTest::newRow("sensitivity 1 pulse, threshold 0") << 1 << 0 << 1.0 << QStringList{"есть", "есть", "-"};
    QTest::newRow("creep 1 pulse") << 2 << 0 << 1.0 << QStringList{"нет", "нет", "-"};
    QTest::newRow("creep 2 pulses") << 2 << 0 << 2.0 << QStringList{"есть", "есть", "Не Годен"};
    QTest::newRow("register fit") << 3 << 0 << 0.0 << QStringList{"Годен", "Годен", "-"};
    QTest::newRow("second register not fit") << 4 << 0 << 1.0 << QStringList{"Не годен", "Не годен", "Не Годен"};
    QTest::newRow("register not judged") << 3 << 0 << RegisterNotJudged << QStringList{"Нет данных", "Нет данных", "-"};
}

void TstGroupProtocol::verdictsPerStepKind()
{
    QFETCH(int, mode);
    QFETCH(int, threshold);
    QFETCH(double, mean);
    QFETCH(QStringList, expected);
    Table t;
    t.threshold = threshold;
    StandResults &r = t.step(mode);
    if (mode == 0) {
        r.Mean[1] = mean;
        r.Deviation[1] = mean == NoValue ? NoValue : 0.0104;
    } else if (mode <= 2) {
        r.Count[1] = mean;
    } else {
        r.Sum[1] = mean;
    }
    QCOMPARE(t.cell(0, 1), expected);
}

void TstGroupProtocol::unselectedPositionAndStepsLeftOut()
{
    Table t;
    t.stand.Channel[3] = false;
    for (int mode : {0, 5, 1, 0}) {
        StandResults &r = t.step(mode);
        for (int p = 1; p <= 3; ++p)
            r.Mean[std::size_t(p)] = 0.2, r.Deviation[std::size_t(p)] = 0.01, r.Count[std::size_t(p)] = 3;
    }
    t.hasData[4] = 0; // the last step was not carried out
    const QList<QVariantList> rows = t.rows();
    QCOMPARE(rows.size(), 3); // the warm-up and the step not carried out are left out; the conclusion
    QCOMPARE(rows.at(2).at(column("Mode")).toString(), QString("Итог"));
    QCOMPARE(rows.at(0).at(column("NumPoint")).toInt(), 1);
    QCOMPARE(rows.at(1).at(column("NumPoint")).toInt(), 3);
    QCOMPARE(rows.at(1).at(column("PIndex")).toInt(), 2);
    for (int row : {0, 1}) {
        QCOMPARE(t.cell(row, 3), (QStringList{"", "", "-"}));
        QCOMPARE(t.cell(row, 4), (QStringList{"", "", "-"})); // a position without a meter
    }
    QCOMPARE(t.cell(1, 2), (QStringList{"есть", "есть", "-"}));
    // Positions beyond the stand's count carry nothing, not even "-".
    QVERIFY(rows.at(0).at(column("Result5")).isNull());
}

void TstGroupProtocol::conclusionPerMeter()
{
    // Meter 1 passes everything, meter 2 creeps but reads well, meter 3 gives no reading at
    // the error point; the register of meter 1 is judged, the others' too.
    Table t;
    StandResults &error = t.step(0);
    error.Mean[1] = error.Mean[2] = 0.2;
    error.Deviation[1] = error.Deviation[2] = 0.01;
    StandResults &creep = t.step(2);
    creep.Count[1] = 1, creep.Count[2] = 2, creep.Count[3] = 0;
    StandResults &reg = t.step(3);
    reg.Sum[1] = reg.Sum[2] = reg.Sum[3] = RegisterFit;
    QCOMPARE(t.cell(0, 2), (QStringList{"n:0.200", "n:0.010", "Годен"})); // its error row keeps its own verdict
    QCOMPARE(t.cell(3, 1), (QStringList{"Годен", "", "Годен"}));
    QCOMPARE(t.cell(3, 2), (QStringList{"Не годен", "самоход", "Не годен"}));
    QCOMPARE(t.cell(3, 3), (QStringList{"Не годен", "нет данных", "Не годен"}));
    QCOMPARE(t.cell(3, 4), (QStringList{"", "", "-"}));

    // Without the operator's verdict on a register the meter has none either.
    reg.Sum[1] = RegisterNotJudged;
    QCOMPARE(t.cell(3, 1), (QStringList{"Нет данных", "нет оценки", "Нет данных"}));
}

void TstGroupProtocol::stepColumns()
{
    Table t;
    t.step(0, -0.5, 0.5, -0.5, 2);
    t.step(0, -1, 1, -1, 0);
    t.steps[0].inverseTok = true;
    t.steps[0].timeM = QStringLiteral("Энергия, кВт*ч");
    t.steps[0].timeS = QStringLiteral("0.1");
    const QList<QVariantList> rows = t.rows();
    QCOMPARE(rows.at(0).at(column("KM")).toString(), QString("-0.5 C"));
    QCOMPARE(rows.at(1).at(column("KM")).toString(), QString("-1"));
    QCOMPARE(rows.at(0).at(column("Mode")).toString(), QString("п"));
    QCOMPARE(rows.at(0).at(column("InverseTok")).toString(), QString("да"));
    QCOMPARE(rows.at(1).at(column("InverseTok")).toString(), QString("нет"));
    QCOMPARE(rows.at(0).at(column("TimeM")).toString(), QString("Энергия, кВт*ч"));
    QCOMPARE(rows.at(0).at(column("MeasureMin")).toDouble(), -0.5);
}

void TstGroupProtocol::headerFields()
{
    const QStringList f = protocol::headerFields(3);
    QCOMPARE(f.size(), 23);
    QCOMPARE(f.first(), QString("NumProtokol"));
    QCOMPARE(f.at(13), QString("Imax"));
    QCOMPARE(f.at(14), QString("Result1"));
    QCOMPARE(f.at(20), QString("NumCh1"));
    QCOMPARE(f.last(), QString("NumCh3"));
    QCOMPARE(reports::tableColumns().size(), 15 + 3 * MaxPositions);
    // The number a cell holds is the one printed: ties to even, no sign on a zero.
    QCOMPARE(reports::errorValue(0.0125), QVariant(0.012));
    QCOMPARE(reports::errorValue(-0.0004), QVariant(0.0));
    QVERIFY(!std::signbit(reports::errorValue(-0.0004).toDouble()));
}

QTEST_MAIN(TstGroupProtocol)
#include "tst_groupprotocol.moc"
