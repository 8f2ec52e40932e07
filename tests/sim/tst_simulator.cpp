// The bench simulator through its in-process line, in virtual time: what the controller
// writes goes in as bytes and the replies are checked byte for byte and for when they
// arrive; plus the fault rules, the scenarios and the framing of requests.
#include "bench/link/SourceState.h"
#include "common/UTools.h"
#include "sim/BenchSimulator.h"
#include "sim/RequestParser.h"
#include "bench/link/SimLine.h"
#include "tests/fixtures/VirtualScheduler.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace sim;
using bench::SimLine;
using bench::SimulatorPortName;
using UTools::ACK;
using UTools::ETX;
using UTools::NAK;
using UTools::SOH;
using UTools::STX;

namespace {

using Chunks = QList<QByteArray>;

// Device numbers map onto address bytes from '1' upward: 0 gives '1', 2 gives '3', 10 gives ';'.
// No range is checked, so any int yields some byte.
QByteArray Addr(int device) { return QByteArray(1, char('1' + device)); } // 0 source, N stand N

// A request without a data block: the address, SOH, the command letter, an optional body such as a
// position, ETX, and then a zero byte in the place where a data frame has its check byte.
QByteArray Short(int device, char command, const QByteArray &body = {})
{
    return Addr(device) + SOH + command + body + ETX + '\0';
}

// A poll carries '?' where other requests have SOH and a command, and it ends in the same zero
// byte.
QByteArray Poll(int device) { return Addr(device) + '?' + ETX + '\0'; }

// A request with a data block. UTools::FrameChecksum runs over every byte from the address through
// ETX, and its result is appended, so the frame is one byte longer than the bytes it covers.
QByteArray Data(int device, char command, const QByteArray &field)
{
    const QByteArray frame = Addr(device) + SOH + command + STX + field + ETX;
    return frame + char(UTools::FrameChecksum(frame));
}

// Adding one always changes the last byte, and 255 wraps to 0, so the check byte turns wrong
// whatever its value was.
QByteArray WrongCheck(QByteArray frame)
{
    frame.back() = char(frame.back() + 1);
    return frame;
}

// Acknowledgements start with '/', carry the replying device's address byte and end in ETX plus a
// zero byte; they have no check byte.
QByteArray Ack(int device) { return '/' + Addr(device) + ACK + ETX + '\0'; }
QByteArray Nak(int device) { return '/' + Addr(device) + NAK + ETX + '\0'; }

// ReplyChecksum runs over the reply at its final length with a zero in the last place, and that
// place then receives the result.
QByteArray DataReply(int device, const QByteArray &field)
{
    QByteArray r = '/' + Addr(device) + STX + field + ETX + '\0';
    r.back() = char(UTools::ReplyChecksum(r));
    return r;
}

// In a programming field, 1 is the voltage, 2 the current, 5 the frequency and 4 the phase angle
// in degrees. The readings report a power factor under id 4 instead. The ids may come in any
// order.
const QByteArray kProgram = "1(220)2(5)5(50)4(60)";
// The readings use the same ids, plus ':' for power, '7' for the range index, 'Z' for energy and
// 'E' for the status. The same field comes back once the source has been switched off and its
// settling has run out.
const QByteArray kOffReadings = "1(0)2(0)4(0)5(0):(0)7(5)Z(0)E(16)"; // the source as it starts

// The readings of the source, taken apart as the controller takes them.
bench::SourceState ParseReadings(const Reply &reply)
{
    // bytes is passed '1', which is Addr(0), the source's address byte, so the parser sees what
    // the controller would receive.
    bench::SourceState state;
    if (!bench::ParseSourceReply(reply.bytes('1'), state))
        state.Status = -1; // no integer in 'E': no test expects that
    return state;
}

// The source as a unit, on its own clock: programming fields and polls at given times.
struct Source
{
    // The source without the line in front of it: there is no wire time, and each call takes the
    // time in milliseconds directly, so a test can read it at an exact instant.
    SimSource source;

    // The field goes through Data and Request::decode, so it carries a correct check byte and is
    // framed like any request from the bench.
    Reply program(const QByteArray &field, qint64 atMs)
    {
        return source.handle(Request::decode(Data(0, 'P', field)), atMs);
    }
    // Polls the source at atMs and parses the reply into SourceState; a Status of -1 marks a reply
    // that would not parse.
    bench::SourceState read(qint64 atMs) { return ParseReadings(source.handle(Request::decode(Poll(0)), atMs)); }
};

// The groups of a stand's data field in the order they come: position and value text.
// Empty when the field is not made of such groups.
QList<QPair<int, QByteArray>> StandGroups(const QByteArray &field)
{
    // Walks the field group by group. For example, "3(0.12)11(1.4)" gives (3, "0.12") and then
    // (11, "1.4").
    QList<QPair<int, QByteArray>> groups;
    qsizetype pos = 0;
    while (pos < field.size()) {
        const qsizetype open = field.indexOf('(', pos);
        const qsizetype close = field.indexOf(')', open + 1);
        // With no '(' left, open is -1 and fails this test. An open equal to pos is a group with
        // no position digits. Either case, or a missing ')', empties the whole result rather than
        // leaving part of it.
        if (open <= pos || close < 0)
            return {};
        bool ok = false;
        // toInt fails on anything that is not a whole number, such as "a3", and that also empties
        // the result.
        const int position = field.mid(pos, open - pos).toInt(&ok);
        if (!ok)
            return {};
        groups.append({position, field.mid(open + 1, close - open - 1)});
        // The next group must start right after ')', so any byte between two groups breaks the
        // parse.
        pos = close + 1;
    }
    return groups;
}

// The controller's side of the line: writes as the port component does (address byte
// alone, then the rest) and records every received chunk with its arrival time.
struct Bench
{
    // The clock is virtual: nothing happens until clock.advance, so every time below is an exact
    // millisecond count from the Bench's construction.
    VirtualScheduler clock;
    // The simulator is built on the clock, and the line on both, so these members must be declared
    // in this order, which is the order they are constructed in.
    BenchSimulator simulator{clock};
    SimLine line{clock, simulator};
    // arrivals and chunks run in parallel: index k of each describes the same received chunk.
    QList<qint64> arrivals;
    Chunks chunks;
    // Holds the times at which the line reported that its transmit buffer had run empty.
    QList<qint64> transmitEmpties;

    Bench()
    {
        // The quint32 argument of chunkReceived is not used here.
        QObject::connect(&line, &SimLine::chunkReceived, &line, [this](const QByteArray &c, quint32) {
            arrivals << clock.nowMs();
            chunks << c;
        });
        QObject::connect(&line, &SimLine::transmitEmpty, &line, [this] { transmitEmpties << clock.nowMs(); });
        // SimulatorPortName selects the simulator; any other name is refused, as
        // lineOpenCloseAndPurge shows.
        line.open(SimulatorPortName);
        // 8 data bits, a parity bit and one stop bit make 11 bits per byte at 19200 bit/s; all the
        // timing expectations are worked from these settings.
        line.applySettings({19200, 8, bench::Parity::Space, bench::StopBits::One});
    }

    // Each request takes two writes, the address byte first, and each write is timed as its own
    // leg on the wire: 1 ms for the address byte, then the rest.
    void send(const QByteArray &request)
    {
        line.write(request.left(1));
        line.write(request.mid(1));
    }

    /// The chunks the bench answers `request` with, within `ms`.
    Chunks exchange(const QByteArray &request, int ms = 100)
    {
        // The lists are cleared before sending, so a chunk still in flight from an earlier
        // exchange would land in this one. Every window is long enough for the whole reply.
        chunks.clear();
        arrivals.clear();
        send(request);
        // The default window of 100 ms covers any reply here at 19200 bit/s.
        clock.advance(ms);
        return chunks;
    }
};

} // namespace

// A Qt Test case. Each private slot runs as a test, and a slot ending in _data supplies the rows
// for the slot of the same name.
class TstSimulator : public QObject
{
    Q_OBJECT
private slots:
    void probeTakesTheWireTimeBothWays();
    void sourceProgrammingSettlesAndSwitchesOff();
    void sourceRefusesBadProgramming_data();
    void sourceRefusesBadProgramming();
    void sourceReadingsFollowTheProgramming_data();
    void sourceReadingsFollowTheProgramming();
    void energyGrowsWithThePowerUpToTheDose_data();
    void energyGrowsWithThePowerUpToTheDose();
    void statusFaults_data();
    void statusFaults();
    void rangeIndex_data();
    void rangeIndex();
    void onlyPresentStandsAnswer();
    void standCommands_data();
    void standCommands();
    void standReportsItsMeasurementsOnce();
    void standReportsItsValuesOnEveryPoll();
    void requestsWithoutReply_data();
    void requestsWithoutReply();
    void faults_data();
    void faults();
    void scenario();
    void badScenarioChangesNothing_data();
    void badScenarioChangesNothing();
    void demoBench();
    void parser_data();
    void parser();
    void parserBufferStaysBoundedUnderNoise();
    void lineOpenCloseAndPurge();
};

void TstSimulator::probeTakesTheWireTimeBothWays()
{
    Bench b;
    // The address byte under MARK, the rest under SPACE: the line remembers each byte's parity.
    b.line.applySettings({19200, 8, bench::Parity::Mark, bench::StopBits::One});
    // The address byte goes out as its own write while MARK is set.
    b.line.write(Addr(0));
    b.line.applySettings({19200, 8, bench::Parity::Space, bench::StopBits::One});
    b.line.write(QByteArray() + SOH + 'U' + ETX + '\0');
    b.clock.advance(100);

    // 1 byte: 1 ms, then 4 bytes: 3 ms at 19200 bit/s and 11 bits; 3 ms turnaround; the
    // 5-byte acknowledgement takes 3 ms more.
    QCOMPARE(b.transmitEmpties, QList<qint64>{4});
    QCOMPARE(b.chunks, Chunks{Ack(0)});
    QCOMPARE(b.arrivals, QList<qint64>{10});

    // Each sent byte is recorded with the parity in force when it was written: '1' with MARK, then
    // SOH, 'U', ETX and the zero byte with SPACE.
    const QList<SimLine::SentByte> sent = b.line.sentBytes();
    QCOMPARE(sent.size(), 5);
    QCOMPARE(sent.at(0), (SimLine::SentByte{'1', bench::Parity::Mark}));
    for (qsizetype i = 1; i < sent.size(); ++i)
        QCOMPARE(sent.at(i).parity, bench::Parity::Space);

    // At 9600 bit/s every leg takes twice as long, give or take the rounding.
    b.line.applySettings({9600, 8, bench::Parity::Space, bench::StopBits::One});
    // This exchange starts at 100 ms, where the first advance left the clock.
    b.exchange(Short(0, 'U'));
    // At 11 bits per byte and 9600 bit/s, the address byte takes 1.15 ms, the rest 4.58 ms and the
    // acknowledgement 5.73 ms; these come out as 2, 5 and 6 ms. At 19200 bit/s, 0.57, 2.29 and
    // 2.86 ms came out as 1, 3 and 3. The turnaround stays 3 ms.
    QCOMPARE(b.arrivals, QList<qint64>{100 + 2 + 5 + 3 + 6});
}

void TstSimulator::sourceProgrammingSettlesAndSwitchesOff()
{
    Bench b;
    // Before any programming, a poll gets the off readings with a valid reply check byte.
    QCOMPARE(b.exchange(Poll(0)), Chunks{DataReply(0, kOffReadings)});

    // Exchanges run back to back, 100 ms each unless a window is given: the poll took 0 to 100 ms,
    // and this frame runs from 100 to 200 ms.
    QCOMPARE(b.exchange(Data(0, 'P', kProgram)), Chunks{Ack(0)});
    // cos 60 degrees is 0.5, P = 220 * 5 * 0.5, 5 A lies in the range 1.7 - 10 A (index 2).
    // The frame reached the source at 16 ms; it settles 1.5 s later. Z is 550 W over the
    // time since then: 88 ms are 0.01344 Wh.
    const Chunks unsettled = b.exchange(Poll(0), 1360);
    QCOMPARE(unsettled, Chunks{DataReply(0, "1(220)2(5)4(0.5)5(50):(550)7(2)Z(0.013)E(1)")});
    QVERIFY(UTools::ReplyChecksumOk(unsettled.at(0)));
    // 550 W for 1.448 s is 550 × 1.448 / 3600 = 0.2212 Wh, shown as 0.221, and the status still
    // reports settling.
    QCOMPARE(b.exchange(Poll(0)), Chunks{DataReply(0, "1(220)2(5)4(0.5)5(50):(550)7(2)Z(0.221)E(1)")}); // 1448 ms
    // Once settling is over the status drops to 0, while the readings themselves are unchanged.
    QCOMPARE(b.exchange(Poll(0)), Chunks{DataReply(0, "1(220)2(5)4(0.5)5(50):(550)7(2)Z(0.236)E(0)")}); // 1548 ms: 0.2365, to even

    // A later frame programs only what it carries and starts the settling and the energy again.
    QCOMPARE(b.exchange(Data(0, 'P', "2(0.2)4(37)")), Chunks{Ack(0)});
    // cos 37 degrees, 0.79864, shows as 0.799, and the power 220 × 0.2 × 0.799 = 35.156 comes from
    // that shown value rather than from 35.140. 0.2 A falls in range index 4, and the energy count
    // restarts.
    QCOMPARE(b.exchange(Poll(0)), Chunks{DataReply(0, "1(220)2(0.2)4(0.799)5(50):(35.156)7(4)Z(0.001)E(1)")});
    // A programming frame leaves the output on.
    QVERIFY(b.simulator.source().outputOn());

    // Off, the source measures nothing; bit 1 still runs out as it does after a programming.
    QCOMPARE(b.exchange(Short(0, 'D')), Chunks{Ack(0)});
    // This poll comes about 300 ms after the second programming, well inside its 1500 ms settling,
    // so status 17 is the off status 16 plus the 1 of settling.
    QCOMPARE(b.exchange(Poll(0), 2000), Chunks{DataReply(0, "1(0)2(0)4(0)5(0):(0)7(5)Z(0)E(17)")});
    // Two seconds later settling is over, and only the off status is left.
    QCOMPARE(b.exchange(Poll(0)), Chunks{DataReply(0, kOffReadings)});
}

// Every row is sent to device 0, so it is the source that must refuse it.
void TstSimulator::sourceRefusesBadProgramming_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("wrong check byte") << WrongCheck(Data(0, 'P', kProgram));
    QTest::newRow("group not closed") << Data(0, 'P', "1(220)2(5");
    QTest::newRow("no parenthesis") << Data(0, 'P', "1220");
    QTest::newRow("unknown id") << Data(0, 'P', "1(220)9(1)");
    QTest::newRow("not a number") << Data(0, 'P', "1(2a0)");
    QTest::newRow("empty value") << Data(0, 'P', "1()");
    QTest::newRow("negative voltage") << Data(0, 'P', "1(-5)");
    QTest::newRow("current beyond the ranges") << Data(0, 'P', "2(120.5)");
    QTest::newRow("J neither 0 nor 1") << Data(0, 'P', "1(220)J(2)");
    // A programming field sent without STX and a check byte is refused rather than taken as a
    // body.
    QTest::newRow("programming as a short request") << Short(0, 'P', "1(220)");
    QTest::newRow("unknown command") << Short(0, 'K');
}

void TstSimulator::sourceRefusesBadProgramming()
{
    QFETCH(QByteArray, request);
    // A fresh bench per row, so no earlier row's programming can hide a refusal.
    Bench b;
    QCOMPARE(b.exchange(request), Chunks{Nak(0)});
    QCOMPARE(b.exchange(Poll(0)), Chunks{DataReply(0, kOffReadings)}); // nothing taken
}

void TstSimulator::sourceReadingsFollowTheProgramming_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<float>("u");
    QTest::addColumn<float>("i");
    QTest::addColumn<float>("pf");
    QTest::addColumn<float>("f");
    QTest::addColumn<float>("p");
    // The range is compared as the index character the source reports, '0' to '5'.
    QTest::addColumn<char>("range");
    QTest::newRow("220 V 5 A 60 degrees") << kProgram << 220.f << 5.f << 0.5f << 50.f << 550.f << '2';
    // cos 37 degrees is 0.79864: 0.799, and P from it: 57.7 * 0.25 * 0.799 = 11.525575.
    QTest::newRow("57.7 V 0.25 A 37 degrees") << QByteArray("1(57.7)2(0.25)5(50)4(37)") << 57.7f << 0.25f
                                              << 0.799f << 50.f << 11.526f << '4';
    // cos 300 degrees is 0.5, as is cos 60, and 80 A lies above 60 A, in range index 0: P = 230 ×
    // 80 × 0.5 = 9200.
    QTest::newRow("capacitive 300 degrees, 60 Hz, 80 A") << QByteArray("1(230)2(80)5(60)4(300)") << 230.f << 80.f
                                                         << 0.5f << 60.f << 9200.f << '0';
    // cos 180 degrees is -1, so both the power factor and the power come out negative.
    QTest::newRow("inverse current 180 degrees, 10 A") << QByteArray("1(230)2(10)5(50)4(180)") << 230.f << 10.f
                                                       << -1.f << 50.f << -2300.f << '2';
    // With no '5' group, the frequency reads 50 without being programmed. With no current, the
    // power factor reads 0 instead of cos 60 degrees.
    QTest::newRow("zero current: nothing to measure") << QByteArray("1(230)2(0)4(60)") << 230.f << 0.f << 0.f
                                                      << 50.f << 0.f << '5';
    // In the same way, with no voltage the power factor reads 0 instead of cos 0 degrees = 1.
    QTest::newRow("zero voltage") << QByteArray("1(0)2(5)4(0)") << 0.f << 5.f << 0.f << 50.f << 0.f << '2';
}

void TstSimulator::sourceReadingsFollowTheProgramming()
{
    QFETCH(QByteArray, program);
    QFETCH(float, u);
    QFETCH(float, i);
    QFETCH(float, pf);
    QFETCH(float, f);
    QFETCH(float, p);
    QFETCH(char, range);
    Source s;
    QCOMPARE(s.program(program, 1000).kind, Reply::Kind::Ack);
    // Reads are taken right after the programming, one millisecond before settling ends and
    // exactly when it ends. The readings must be right at once, and the status must drop to 0 at
    // exactly SettleMs. Energy is left out because it grows with time.
    for (const qint64 at : {qint64(1000), 1000 + SimSource::SettleMs - 1, 1000 + SimSource::SettleMs}) {
        const bench::SourceState r = s.read(at);
        QCOMPARE(r.U, u);
        QCOMPARE(r.I, i);
        QCOMPARE(r.PF, pf);
        QCOMPARE(r.F, f);
        QCOMPARE(r.P, p);
        QCOMPARE(r.Range, range);
        QCOMPARE(r.Status, at < 1000 + SimSource::SettleMs ? SimSource::StatusNotSettled : 0);
    }

    // Off: every reading 0, the lowest range, the output-off bit.
    QCOMPARE(s.source.handle(Request::decode(Short(0, 'D')), 5000).kind, Reply::Kind::Ack);
    const bench::SourceState off = s.read(5000);
    // Energy is included: an off source reports 0 even after it has counted some.
    QCOMPARE(QList<float>({off.U, off.I, off.PF, off.F, off.P, off.Energy}), QList<float>(6, 0.f));
    QCOMPARE(off.Range, '5');
    QCOMPARE(off.Status, SimSource::StatusOutputOff);
}

void TstSimulator::energyGrowsWithThePowerUpToTheDose_data()
{
    // Requests to the source at the given times (programming fields, or "D" to switch the
    // output off), then the energy read at `readAt`.
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QList<QByteArray>>("requests");
    QTest::addColumn<qint64>("readAt");
    QTest::addColumn<float>("energy");
    // 230 V × 10 A × cos 0 = 2300 W.
    const QByteArray full = "1(230)2(10)5(50)4(0)"; // 2300 W
    const qint64 hour = 3'600'000;
    QTest::newRow("at once") << QList<qint64>{0} << QList<QByteArray>{full} << qint64(0) << 0.f;
    // 2300 W for a tenth of an hour gives 230 Wh.
    QTest::newRow("a tenth of an hour") << QList<qint64>{0} << QList<QByteArray>{full} << hour / 10 << 230.f;
    QTest::newRow("one second, three decimals") << QList<qint64>{0} << QList<QByteArray>{full} << qint64(1000)
                                                << 0.639f; // 0.63889 Wh
    // There is no '5' group here; at 60 degrees the power is 230 × 10 × 0.5 = 1150 W, over one
    // hour.
    QTest::newRow("60 degrees halves it") << QList<qint64>{0} << QList<QByteArray>{"1(230)2(10)4(60)"} << hour
                                          << 1150.f;
    // 2300 W for a fifth of an hour is 460 Wh, still under the 500 Wh dose.
    QTest::newRow("below the dose") << QList<qint64>{0} << QList<QByteArray>{full + "Z(500)"} << hour / 5 << 460.f;
    // A full hour would give 2300 Wh, but the count stops at 500. Putting 'Z' first shows that the
    // group order does not matter.
    QTest::newRow("held at the dose") << QList<qint64>{0} << QList<QByteArray>{"Z(500)" + full} << hour << 500.f;
    // 230 Wh have built up by a tenth of an hour; then the output is switched off, and an off
    // source reports 0 energy.
    QTest::newRow("output off") << QList<qint64>{0, hour / 10} << QList<QByteArray>{full, "D"} << hour / 5 << 0.f;
    // A programming starts the count anew, and without 'Z' the dose before it is gone.
    QTest::newRow("reprogrammed without a dose")
        << QList<qint64>{0, hour} << QList<QByteArray>{full + "Z(500)", "2(5)"} << 2 * hour << 1150.f;
}

void TstSimulator::energyGrowsWithThePowerUpToTheDose()
{
    QFETCH(QList<qint64>, times);
    QFETCH(QList<QByteArray>, requests);
    QFETCH(qint64, readAt);
    QFETCH(float, energy);
    Source s;
    for (qsizetype k = 0; k < requests.size(); ++k) {
        // "D" is the only marker for switching the output off; every other entry is a programming
        // field. times and requests are paired by index.
        const Request request = Request::decode(requests.at(k) == "D" ? Short(0, 'D') : Data(0, 'P', requests.at(k)));
        QCOMPARE(s.source.handle(request, times.at(k)).kind, Reply::Kind::Ack);
    }
    QCOMPARE(s.read(readAt).Energy, energy);
}

void TstSimulator::statusFaults_data()
{
    // Each fault gives a status value, the number of readings that report it, and the number of
    // readings that pass before it starts (status, count, after).
    QTest::addColumn<QList<SimSource::StatusFault>>("faults");
    QTest::addColumn<QList<int>>("statuses"); // of the readings that follow
    using F = SimSource::StatusFault;
    QTest::newRow("voltage overload once") << QList<F>{{64, 1, 0}} << QList<int>{64, 0, 0};
    // Two plain readings pass, and the third reports the fault once.
    QTest::newRow("current overload after two") << QList<F>{{128, 1, 2}} << QList<int>{0, 0, 128, 0};
    QTest::newRow("twice") << QList<F>{{64, 2, 0}} << QList<int>{64, 64, 0};
    // With Always, every reading from the second onward reports it.
    QTest::newRow("protection device always, after one")
        << QList<F>{{32, Always, 1}} << QList<int>{0, 32, 32, 32, 32};
    // Each fault counts readings on its own: the second waits one reading and then reports.
    QTest::newRow("one after the other") << QList<F>{{64, 1, 0}, {128, 1, 1}} << QList<int>{64, 128, 0};
    // Two faults due on the same reading are combined into one status: 64 | 128 = 192.
    QTest::newRow("on the same reading") << QList<F>{{64, 1, 0}, {128, 1, 0}} << QList<int>{192, 0};
}

void TstSimulator::statusFaults()
{
    QFETCH(QList<SimSource::StatusFault>, faults);
    QFETCH(QList<int>, statuses);
    Source s;
    // Programmed at 0 and read from SettleMs on, so without faults every read would have status 0.
    QCOMPARE(s.program(kProgram, 0).kind, Reply::Kind::Ack);
    for (const SimSource::StatusFault &f : faults)
        QVERIFY(s.source.addStatusFault(f.status, f.count, f.after));
    QList<int> seen;
    for (qsizetype k = 0; k < statuses.size(); ++k) {
        // Each read falls one millisecond after the previous one, all of them after settling.
        const bench::SourceState r = s.read(SimSource::SettleMs + k);
        QCOMPARE(r.U, 220.f); // the readings themselves stay as they are
        seen << r.Status;
    }
    QCOMPARE(seen, statuses);

    // What the source cannot report or count is refused and changes nothing.
    s.source.clearStatusFaults();
    // A status of 256 or -1 is refused, and so are counts of 0 and -2 and an after of -1; Always,
    // used above, passes where -2 does not.
    QVERIFY(!s.source.addStatusFault(256));
    QVERIFY(!s.source.addStatusFault(-1));
    QVERIFY(!s.source.addStatusFault(64, 0));
    QVERIFY(!s.source.addStatusFault(64, -2));
    QVERIFY(!s.source.addStatusFault(64, 1, -1));
    QVERIFY(s.source.statusFaults().isEmpty());
}

void TstSimulator::rangeIndex_data()
{
    QTest::addColumn<double>("amps");
    QTest::addColumn<int>("index");
    // Ranges include their upper bound: 60 A is index 1, and only above it, as 60.01 A, does index
    // 0 begin. Likewise 10 A stays in 2 and 1.7 A in 3, and zero falls in the lowest range, 5.
    QTest::newRow("120 A") << 120.0 << 0;
    QTest::newRow("60.01 A") << 60.01 << 0;
    QTest::newRow("60 A") << 60.0 << 1;
    QTest::newRow("10 A") << 10.0 << 2;
    QTest::newRow("1.7 A") << 1.7 << 3;
    QTest::newRow("0.3 A") << 0.3 << 4;
    QTest::newRow("0.05 A") << 0.05 << 5;
    QTest::newRow("no current") << 0.0 << 5;
}

void TstSimulator::rangeIndex()
{
    QFETCH(double, amps);
    QFETCH(int, index);
    QCOMPARE(SimSource::rangeIndex(amps), index);
}

void TstSimulator::onlyPresentStandsAnswer()
{
    Bench b;
    // A new simulator starts with stands 1 to 3.
    QCOMPARE(b.simulator.presentStands(), (QList<int>{1, 2, 3})); // the demo bench
    for (int n = 1; n <= 10; ++n) {
        // Stands 4 to 10 are absent and send nothing, either for 'U' or for a poll.
        const Chunks expected = n <= 3 ? Chunks{Ack(n)} : Chunks{};
        QCOMPARE(b.exchange(Short(n, 'U')), expected);
        QCOMPARE(b.exchange(Poll(n)), expected); // nothing measured yet: acknowledged
    }
    // setPresentStands replaces the whole list, so stand 1 goes silent.
    b.simulator.setPresentStands({10});
    QCOMPARE(b.exchange(Short(1, 'U')), Chunks{});
    QCOMPARE(b.exchange(Short(10, 'U')), Chunks{Ack(10)}); // address ';'
}

void TstSimulator::standCommands_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    // Groups are a lower-case letter, X, the value and Y; the 'd' value keeps its trailing L.
    const QByteArray setup = "hX0YiX0YaX220YbX5YdX0.5LYeX10Y";
    QTest::newRow("test setup") << Data(2, 'U', setup) << Ack(2);
    // This field makes the frame's check byte equal to ETX, so the frame ends in two ETX bytes and
    // must still be taken as one request.
    QTest::newRow("check byte is ETX") << Data(2, 'U', "hX0YiX0YaX57.7YbX5YdX0.8LYeX5Y") << Ack(2);
    // The four meter setup commands P, Q, R and S all take the same shape of field.
    QTest::newRow("meter setup P") << Data(2, 'P', "gX2YfX1000YeX10Y") << Ack(2);
    QTest::newRow("meter setup Q") << Data(2, 'Q', "gX2YfX1000YeX0Y") << Ack(2);
    QTest::newRow("meter setup R") << Data(2, 'R', "gX0YfX1000YeX0Y") << Ack(2);
    QTest::newRow("meter setup S") << Data(2, 'S', "gX0YfX1000YeX0Y") << Ack(2);
    QTest::newRow("clear all") << Short(2, 'V') << Ack(2);
    // 'W' takes a position as its body: 100 is accepted, and 0, 101 and text are refused.
    QTest::newRow("clear position 100") << Short(2, 'W', "100") << Ack(2);
    QTest::newRow("setup, wrong check byte") << WrongCheck(Data(2, 'U', setup)) << Nak(2);
    QTest::newRow("setup field not closed") << Data(2, 'U', "aX220") << Nak(2);
    // Setup letters are accepted in lower case only.
    QTest::newRow("setup letter upper case") << Data(2, 'U', "AX220Y") << Nak(2);
    QTest::newRow("clear position 0") << Short(2, 'W', "0") << Nak(2);
    QTest::newRow("clear position 101") << Short(2, 'W', "101") << Nak(2);
    QTest::newRow("clear position abc") << Short(2, 'W', "abc") << Nak(2);
    QTest::newRow("unknown command") << Short(2, 'K') << Nak(2);
}

void TstSimulator::standCommands()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    Bench b;
    // A fresh bench per row, and the stand answers with its own address byte.
    QCOMPARE(b.exchange(request), Chunks{reply});
}

void TstSimulator::standReportsItsMeasurementsOnce()
{
    Bench b;
    // A reference into the simulator, so the stand's state can be read and set directly.
    SimStand &stand = b.simulator.stand(1);
    QCOMPARE(b.exchange(Data(1, 'U', "hX0YiX0YaX230YbX10YdX0.5LYeX10Y")), Chunks{Ack(1)});
    // The setup is kept as text per letter, with "0.5L" unchanged.
    QCOMPARE(stand.testSetup().value('a'), QByteArray("230"));
    QCOMPARE(stand.testSetup().value('d'), QByteArray("0.5L"));
    QCOMPARE(b.exchange(Data(1, 'P', "gX2YfX3200YeX10Y")), Chunks{Ack(1)});
    // The letter of the last meter setup command is kept along with its field.
    QCOMPARE(stand.meterCommand(), 'P');
    QCOMPARE(stand.meterSetup().value('f'), QByteArray("3200"));

    // The readings are added out of order, yet the reply lists them by ascending position, with
    // the values formatted as -0.05 and 0.123.
    stand.addReading(12, -0.05);
    stand.addReading(1, 0.123);
    QCOMPARE(b.exchange(Poll(1)), Chunks{DataReply(1, "1(0.123)12(-0.05)")});
    // Each reading is sent once: the next poll finds none and gets a plain ACK.
    QCOMPARE(b.exchange(Poll(1)), Chunks{Ack(1)});

    stand.addReading(1, 0.5);
    stand.addReading(2, 0.25);
    // 'W' with "1" clears only position 1; position 2 is still reported.
    QCOMPARE(b.exchange(Short(1, 'W', "1")), Chunks{Ack(1)});
    QCOMPARE(b.exchange(Poll(1)), Chunks{DataReply(1, "2(0.25)")});
    stand.addReading(3, 1);
    // 'V' clears every reading, including the one just added at position 3.
    QCOMPARE(b.exchange(Short(1, 'V')), Chunks{Ack(1)});
    QCOMPARE(b.exchange(Poll(1)), Chunks{Ack(1)});
}

void TstSimulator::standReportsItsValuesOnEveryPoll()
{
    Bench b;
    SimStand &stand = b.simulator.stand(2);
    // Positions are set from 12 down to 1 to show that the reply orders them by position rather
    // than by insertion; p = 10 gives "10.51" and p = 12 gives "12.50".
    for (int p = 12; p >= 1; --p)
        QVERIFY(stand.setValue(p, QString::number(p) + ".5" + QString::number(p % 3)));
    QVERIFY(stand.setValue(100, "-0.35"));
    // Setting position 5 again replaces its text.
    QVERIFY(stand.setValue(5, "-201")); // the stand has no measurement there

    const Chunks reply = b.exchange(Poll(2));
    QCOMPARE(reply.size(), 1);
    QVERIFY(UTools::ReplyChecksumOk(reply.at(0)));
    QVERIFY(reply.at(0).startsWith('/' + Addr(2) + STX));
    // Drops '/', the address byte and STX from the front, and ETX and the check byte from the end,
    // leaving only the groups.
    const QByteArray field = reply.at(0).mid(3, reply.at(0).size() - 5);
    const QList<QPair<int, QByteArray>> groups = StandGroups(field);
    // Twelve positions plus position 100.
    QCOMPARE(groups.size(), 13);
    for (int p = 1; p <= 12; ++p) {
        const QByteArray text = p == 5 ? QByteArray("-201") : QByteArray::number(p) + ".5" + QByteArray::number(p % 3);
        QCOMPARE(groups.at(p - 1), qMakePair(p, text));
        // The controller looks for the first "p(": 10, 11 and 12 are found by their own group.
        if (p >= 10) {
            const QByteArray key = QByteArray::number(p) + '(';
            // Finds the first occurrence of the key and takes the text up to the next ')'.
            const qsizetype at = field.indexOf(key) + key.size();
            QCOMPARE(field.mid(at, field.indexOf(')', at) - at), text);
        }
    }
    QCOMPARE(groups.last(), qMakePair(100, QByteArray("-0.35")));

    // A measurement stands in for the value on one poll; clearing the readings leaves the values.
    stand.clearValues();
    QVERIFY(stand.setValue(3, "0.12"));
    QVERIFY(stand.setValue(11, "1.4"));
    stand.addReading(11, -0.5);
    // Position 11 sends its reading, -0.5, in place of its value 1.4, while position 3 still sends
    // its value.
    QCOMPARE(b.exchange(Poll(2)), Chunks{DataReply(2, "3(0.12)11(-0.5)")});
    QCOMPARE(b.exchange(Short(2, 'V')), Chunks{Ack(2)});
    // 'V' removes the reading, and the value 1.4 comes back on the next poll.
    QCOMPARE(b.exchange(Poll(2)), Chunks{DataReply(2, "3(0.12)11(1.4)")});

    // What no stand can send is refused; an empty text removes the value.
    for (const auto &[position, text] : QList<QPair<int, QString>>{
             {0, "0.1"}, {101, "0.1"}, {3, "abc"}, {3, "0,12"}, {3, "1)2("}, {3, "0.1\n"}, {3, "1E-5"}, {3, "0.\u00B9"}})
        QVERIFY2(!stand.setValue(position, text), qPrintable(text));
    // The refusals left the values as they were.
    QCOMPARE(b.exchange(Poll(2)), Chunks{DataReply(2, "3(0.12)11(1.4)")});
    QVERIFY(stand.setValue(3, ""));
    QVERIFY(stand.setValue(11, ""));
    // With neither values nor readings, the poll gets a plain ACK.
    QCOMPARE(b.exchange(Poll(2)), Chunks{Ack(2)});
}

void TstSimulator::requestsWithoutReply_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("sourceStaysOn");
    // '\0' is appended on its own, because a zero byte inside a literal would end the string. This
    // request switches the source's output off and gets no reply.
    QTest::newRow("broadcast stop") << QByteArray("\xFF\x01X\x03", 4) + '\0' << false;
    // Five bytes, with nothing after ETX.
    QTest::newRow("closing frame") << QByteArray("/0\x01X\x03") << true;
    // '0' comes before Addr(0), so no device has this address byte.
    QTest::newRow("address 0") << QByteArray("0?\x03", 3) + '\0' << true;
    // Stand 4 is not on the demo bench.
    QTest::newRow("absent stand") << Short(4, 'U') << true;
}

void TstSimulator::requestsWithoutReply()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, sourceStaysOn);
    Bench b;
    // The source is programmed first, so that outputOn afterwards shows what the request did.
    QCOMPARE(b.exchange(Data(0, 'P', kProgram)), Chunks{Ack(0)});
    // A full second passes with no chunk at all.
    QCOMPARE(b.exchange(request, 1000), Chunks{});
    QCOMPARE(b.simulator.source().outputOn(), sourceStaysOn);
    QCOMPARE(b.exchange(Short(0, 'U')), Chunks{Ack(0)}); // the line is still in step
}

void TstSimulator::faults_data()
{
    // Each rule gives a kind, a device, a command and a count. For each request, replies lists the
    // chunks expected in the order they arrive.
    QTest::addColumn<QList<FaultRule>>("rules");
    QTest::addColumn<Chunks>("requests");
    QTest::addColumn<QList<Chunks>>("replies");

    // The source's reply to a poll before any programming has been taken.
    const QByteArray readings = DataReply(0, kOffReadings);
    const QByteArray badReadings = WrongCheck(readings);
    const QByteArray program = Data(0, 'P', kProgram);
    // The bytes expected ahead of the reply when a Garbage fault applies.
    const QByteArray noise("\x00\xFF\x55\xAA\x7E", 5);
    using K = FaultKind;

    QTest::newRow("stand 2 silent for probes")
        << QList<FaultRule>{{K::Silent, 2, 'U', Always}} << Chunks{Short(2, 'U'), Short(2, 'U'), Poll(2), Short(1, 'U')}
        << QList<Chunks>{{}, {}, {Ack(2)}, {Ack(1)}};
    QTest::newRow("source NAKs its first programming frame")
        << QList<FaultRule>{{K::Nak, SourceDevice, 'P', 1}} << Chunks{program, Poll(0), program}
        << QList<Chunks>{{Nak(0)}, {readings}, {Ack(0)}}; // the refused frame was not taken
    // AnyCommand matches every command, yet only data replies get a wrong check byte. The ACK to
    // 'U' in between is untouched and not counted, so the fourth poll is the first clean one.
    QTest::newRow("source wrong check byte three times")
        << QList<FaultRule>{{K::WrongChecksum, SourceDevice, AnyCommand, 3}}
        << Chunks{Poll(0), Short(0, 'U'), Poll(0), Poll(0), Poll(0)}
        << QList<Chunks>{{badReadings}, {Ack(0)}, {badReadings}, {badReadings}, {readings}};
    QTest::newRow("silent always, other device unaffected")
        << QList<FaultRule>{{K::Silent, SourceDevice, AnyCommand, Always}} << Chunks{Poll(0), Short(0, 'U'), Short(1, 'U')}
        << QList<Chunks>{{}, {}, {Ack(1)}};
    // The ACK arrives in three chunks: the first two bytes, the middle, and the last byte. After
    // one reply the fault is used up.
    QTest::newRow("split reply")
        << QList<FaultRule>{{K::SplitReply, SourceDevice, 'U', 1}} << Chunks{Short(0, 'U'), Short(0, 'U')}
        << QList<Chunks>{{"/1", QByteArray() + ACK + ETX, QByteArray(1, '\0')}, {Ack(0)}};
    // A data reply is cut the same way: two bytes, everything up to the last byte, and the last
    // byte.
    QTest::newRow("split data reply")
        << QList<FaultRule>{{K::SplitReply, SourceDevice, '?', 1}} << Chunks{Poll(0)}
        << QList<Chunks>{{readings.left(2), readings.mid(2, readings.size() - 3), readings.right(1)}};
    // Here Garbage applies to stand 1, and the noise arrives as a chunk of its own before the ACK.
    QTest::newRow("garbage before the reply")
        << QList<FaultRule>{{K::Garbage, 1, AnyCommand, 1}} << Chunks{Short(1, 'U'), Short(1, 'U')}
        << QList<Chunks>{{noise, Ack(1)}, {Ack(1)}};
    QTest::newRow("double reply")
        << QList<FaultRule>{{K::DoubleReply, SourceDevice, '?', 1}} << Chunks{Poll(0), Poll(0)}
        << QList<Chunks>{{readings, readings}, {readings}};
    // Garbage comes first, then the reply with its wrong check byte, sent twice.
    QTest::newRow("faults combine")
        << QList<FaultRule>{{K::Garbage, SourceDevice, '?', 1}, {K::WrongChecksum, SourceDevice, '?', 1},
                            {K::DoubleReply, SourceDevice, '?', 1}}
        << Chunks{Poll(0)} << QList<Chunks>{{noise, badReadings, badReadings}};
    // Silent wins over DoubleReply even though DoubleReply was added first.
    QTest::newRow("silent beats the rest")
        << QList<FaultRule>{{K::DoubleReply, SourceDevice, 'U', 1}, {K::Silent, SourceDevice, 'U', 1}}
        << Chunks{Short(0, 'U')} << QList<Chunks>{{}};
}

void TstSimulator::faults()
{
    QFETCH(QList<FaultRule>, rules);
    QFETCH(Chunks, requests);
    QFETCH(QList<Chunks>, replies);
    Bench b;
    for (const FaultRule &rule : rules)
        b.simulator.faults().add(rule);
    for (qsizetype i = 0; i < requests.size(); ++i) {
        QCOMPARE(b.exchange(requests.at(i)), replies.at(i));
        // Every piece is a chunk of its own: it starts only after a gap on the wire.
        for (qsizetype k = 1; k < b.arrivals.size(); ++k) {
            // Arrival times are taken when a chunk ends, so the distance between two arrivals must
            // also hold the later chunk's own time on the wire.
            const qint64 pieceTime = wireTimeMs(b.chunks.at(k).size());
            QVERIFY(b.arrivals.at(k) - b.arrivals.at(k - 1) >= pieceTime + BenchSimulator::ChunkGapMs);
        }
    }
}

void TstSimulator::scenario()
{
    Bench b;
    // "stands" replaces the demo list, "source" names the source device, and "*" matches any
    // command.
    const QByteArray json = R"({"stands": [2, 5],
        "faults": [{"device": 2, "command": "U", "fault": "Silent"},
                   {"device": "source", "command": "P", "fault": "Nak", "count": 1},
                   {"device": 5, "command": "*", "fault": "DoubleReply", "count": 2}]})";
    QCOMPARE(b.simulator.loadScenario(QJsonDocument::fromJson(json).object()), QString());
    QCOMPARE(b.simulator.presentStands(), (QList<int>{2, 5}));
    // Stand 1 is not listed, so it is absent now.
    QCOMPARE(b.exchange(Short(1, 'U')), Chunks{});
    QCOMPARE(b.exchange(Short(2, 'U')), Chunks{});
    // The first programming frame is refused; the second is taken.
    QCOMPARE(b.exchange(Data(0, 'P', kProgram)), Chunks{Nak(0)});
    QCOMPARE(b.exchange(Data(0, 'P', kProgram)), Chunks{Ack(0)});
    // DoubleReply with "*" also applies to a poll: both ACKs arrive.
    QCOMPARE(b.exchange(Poll(5)), (Chunks{Ack(5), Ack(5)}));

    // Status faults and meter values: the third reading reports the overload, stand 5 its
    // value, and stand 2 (no meters listed for it) nothing.
    const QByteArray more = R"({"stands": [2, 5],
        "sourceStatus": [{"status": 64, "after": 2}, {"status": 32, "after": 3, "count": -1}],
        "meters": [{"stand": 5, "position": 12, "value": "-0.35"}, {"stand": 5, "position": 3, "value": "0.12"}]})";
    QCOMPARE(b.simulator.loadScenario(QJsonDocument::fromJson(more).object()), QString());
    QVERIFY(b.simulator.faults().rules().isEmpty());
    b.clock.advance(SimSource::SettleMs); // the programming above has settled
    QList<int> statuses;
    for (int k = 0; k < 6; ++k) {
        // Polls a second apart, each with exactly one reply that must parse.
        const Chunks reply = b.exchange(Poll(0), 1000);
        bench::SourceState state;
        QVERIFY(reply.size() == 1 && bench::ParseSourceReply(reply.at(0), state));
        statuses << state.Status;
    }
    // 64 appears on the third reading only, and 32 from the fourth on, alone because 64 is spent.
    QCOMPARE(statuses, (QList<int>{0, 0, 64, 32, 32, 32}));
    // Stand 5 reports its values by position, 3 before 12.
    QCOMPARE(b.exchange(Poll(5)), Chunks{DataReply(5, "3(0.12)12(-0.35)")});
    QCOMPARE(b.exchange(Poll(2)), Chunks{Ack(2)});
    // A third load holding only an empty "meters" list leaves no values and no status faults.
    QCOMPARE(b.simulator.loadScenario(QJsonDocument::fromJson(R"({"meters": []})").object()), QString());
    QCOMPARE(b.exchange(Poll(1)), Chunks{Ack(1)});
    QVERIFY(b.simulator.source().statusFaults().isEmpty());

    // A file with the least: the demo bench.
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // An empty object gives the demo bench: stands 1 to 3, no faults and six meters on stand 1.
    file.write("{}");
    file.close();
    QCOMPARE(b.simulator.loadScenarioFile(path), QString());
    QCOMPARE(b.simulator.presentStands(), (QList<int>{1, 2, 3}));
    QVERIFY(b.simulator.faults().rules().isEmpty());
    QCOMPARE(b.simulator.stand(1).meters().size(), 6);

    // The error for a missing file names the file.
    QVERIFY(b.simulator.loadScenarioFile(dir.filePath("missing.json")).contains("missing.json"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // JSON cut off in the middle; the error again names the file.
    file.write("{\"stands\": [1,");
    file.close();
    QVERIFY(b.simulator.loadScenarioFile(path).contains("bench.json"));
}

void TstSimulator::badScenarioChangesNothing_data()
{
    // Each row's json must parse as JSON, and complaint is a part of the message expected back.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("unknown key") << QByteArray(R"({"stand": [1]})") << "unknown key \"stand\"";
    QTest::newRow("stands not a list") << QByteArray(R"({"stands": 3})") << "\"stands\"";
    QTest::newRow("stand 11") << QByteArray(R"({"stands": [1, 11]})") << "\"stands\"";
    QTest::newRow("stand 1.5") << QByteArray(R"({"stands": [1.5]})") << "\"stands\"";
    QTest::newRow("faults not a list") << QByteArray(R"({"faults": {}})") << "\"faults\"";
    // Entries are numbered from 1 in the messages.
    QTest::newRow("fault not an object") << QByteArray(R"({"faults": [1]})") << "fault 1: not an object";
    QTest::newRow("unknown fault")
        << QByteArray(R"({"faults": [{"device": 1, "fault": "Loud"}]})") << "fault 1: unknown fault \"Loud\"";
    QTest::newRow("device 11")
        << QByteArray(R"({"faults": [{"device": 11, "fault": "Nak"}]})") << "fault 1: a fault's \"device\"";
    QTest::newRow("no device") << QByteArray(R"({"faults": [{"fault": "Nak"}]})") << "fault 1: a fault's \"device\"";
    QTest::newRow("command of two letters")
        << QByteArray(R"({"faults": [{"device": 1, "command": "PQ", "fault": "Nak"}]})") << "\"command\"";
    QTest::newRow("count 0")
        << QByteArray(R"({"faults": [{"device": 1, "fault": "Nak", "count": 0}]})") << "\"count\"";
    // The first fault is valid and only the second is wrong, yet nothing at all is applied.
    QTest::newRow("second fault bad")
        << QByteArray(R"({"faults": [{"device": 1, "fault": "Nak"}, {"device": 1, "fault": "Nak", "size": 1}]})")
        << "fault 2: unknown key \"size\"";
    QTest::newRow("sourceStatus not a list") << QByteArray(R"({"sourceStatus": 64})") << "\"sourceStatus\" must be a list";
    QTest::newRow("status 256")
        << QByteArray(R"({"sourceStatus": [{"status": 256}]})") << "source status 1: \"status\" must be";
    QTest::newRow("no status") << QByteArray(R"({"sourceStatus": [{"count": 1}]})") << "source status 1: \"status\"";
    QTest::newRow("status count 0")
        << QByteArray(R"({"sourceStatus": [{"status": 64, "count": 0}]})") << "source status 1: \"count\"";
    QTest::newRow("status after -1")
        << QByteArray(R"({"sourceStatus": [{"status": 64, "after": -1}]})") << "source status 1: \"after\"";
    QTest::newRow("status key unknown") << QByteArray(R"({"sourceStatus": [{"status": 64}, {"status": 64, "every": 2}]})")
                                        << "source status 2: unknown key \"every\"";
    QTest::newRow("meters not a list") << QByteArray(R"({"meters": {}})") << "\"meters\" must be a list";
    QTest::newRow("meter on stand 11")
        << QByteArray(R"({"meters": [{"stand": 11, "position": 1, "value": "0.1"}]})") << "meter 1: \"stand\"";
    QTest::newRow("meter at position 101")
        << QByteArray(R"({"meters": [{"stand": 1, "position": 101, "value": "0.1"}]})") << "meter 1: \"position\"";
    QTest::newRow("meter value a JSON number")
        << QByteArray(R"({"meters": [{"stand": 1, "position": 1, "value": 0.1}]})") << "meter 1: \"value\"";
    QTest::newRow("meter value with a comma")
        << QByteArray(R"({"meters": [{"stand": 1, "position": 1, "value": "0,1"}]})") << "meter 1: \"value\"";
    QTest::newRow("meter value empty")
        << QByteArray(R"({"meters": [{"stand": 1, "position": 1, "value": ""}]})") << "meter 1: \"value\"";
    // A stand and position given twice is refused, even though each entry alone is valid.
    QTest::newRow("meter given twice")
        << QByteArray(R"({"meters": [{"stand": 1, "position": 3, "value": "0.1"},
                                     {"stand": 1, "position": 3, "value": "0.2"}]})")
        << "meter 2: stand 1 position 3 is given twice";
}

void TstSimulator::badScenarioChangesNothing()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, complaint);
    Bench b;
    // Sets up a state unlike the demo bench, so any part of a failed load that got through would
    // show.
    b.simulator.setPresentStands({4});
    b.simulator.faults().add({FaultKind::Silent, 4, 'U', 2});
    b.simulator.source().addStatusFault(128, 1, 5);
    b.simulator.stand(4).setValue(7, "0.5");
    QJsonParseError error;
    const QJsonObject scenario = QJsonDocument::fromJson(json, &error).object();
    // Checks that the row itself is valid JSON, so a refusal can only come from loadScenario.
    QCOMPARE(error.error, QJsonParseError::NoError);

    // loadScenario returns an empty string on success and a message otherwise.
    const QString said = b.simulator.loadScenario(scenario);
    QVERIFY2(said.contains(complaint), qPrintable(said));
    QCOMPARE(b.simulator.presentStands(), QList<int>{4});
    QCOMPARE(b.simulator.faults().rules().size(), 1);
    QCOMPARE(b.simulator.faults().rules().at(0).count, 2);
    QCOMPARE(b.simulator.source().statusFaults().size(), 1);
    QCOMPARE(b.simulator.source().statusFaults().at(0).after, 5);
    QCOMPARE(b.simulator.stand(4).values(), (QMap<int, QByteArray>{{7, "0.5"}}));
    // Stand 1 gets no values either.
    QVERIFY(b.simulator.stand(1).values().isEmpty());
}

void TstSimulator::demoBench()
{
    Bench b;
    // applyScenario takes a Scenario directly, without going through JSON.
    b.simulator.applyScenario(Scenario::demo());
    QCOMPARE(b.simulator.presentStands(), (QList<int>{1, 2, 3}));
    for (int n = 1; n <= 3; ++n) {
        QCOMPARE(b.simulator.stand(n).meters().size(), 6);
        QCOMPARE(b.exchange(Poll(n)), Chunks{Ack(n)}); // nothing measured before a meter setup
    }
}

void TstSimulator::parser_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<Chunks>("requests");
    const QByteArray setup = Data(2, 'U', "hX0YiX0YaX57.7YbX5YdX0.8LYeX5Y"); // check byte 0x03
    // A QVERIFY in a _data function fails the test if this row's premise ever stops holding.
    QVERIFY(setup.endsWith(QByteArray() + ETX + ETX));
    // The closing frame has no byte after ETX, so the parser must end it there.
    const QByteArray closing("/0\x01X\x03");
    const QByteArray stop = QByteArray("\xFF\x01X\x03", 4) + '\0';
    // 250 field bytes plus the address, SOH, command, STX, ETX and check byte make 256 bytes,
    // compared with MaxRequestBytes below.
    const QByteArray longest = Data(0, 'P', QByteArray(250, 'A'));
    QCOMPARE(longest.size(), RequestParser::MaxRequestBytes);

    QTest::newRow("check byte ETX") << setup << Chunks{setup};
    // Three requests back to back, with nothing between them.
    QTest::newRow("back to back") << setup + Poll(0) + stop << Chunks{setup, Poll(0), stop};
    QTest::newRow("closing frame ends at its ETX") << closing + Poll(0) << Chunks{closing, Poll(0)};
    // Leading bytes that start no request are dropped.
    QTest::newRow("noise before") << QByteArray("\x00\x55zz", 4) + Poll(1) << Chunks{Poll(1)};
    QTest::newRow("address bytes in the noise") << "77/1" + Poll(0) << Chunks{Poll(0)};
    // A request cut short is dropped once the poll begins.
    QTest::newRow("cut-off request before a poll") << Addr(1) + SOH + 'U' + Poll(0) << Chunks{Poll(0)};
    // A request start followed by 300 bytes with no ETX is longer than any request and is dropped.
    QTest::newRow("a start without ETX is noise") << Addr(0) + SOH + QByteArray(300, 'A') + Poll(0) << Chunks{Poll(0)};
    QTest::newRow("the longest request") << longest + Poll(0) << Chunks{longest, Poll(0)};
    // 257 bytes, one over the limit, dropped whole.
    QTest::newRow("one byte longer is noise") << Data(0, 'P', QByteArray(251, 'A')) + Poll(0) << Chunks{Poll(0)};
    // Both once cut differently fed whole and byte by byte, or lost the poll.
    QTest::newRow("runaway start before the closing frame")
        << QByteArray("\x00\x31\x01", 3) + QByteArray(300, '\x41') + QByteArray::fromHex("2F30015803313F0300")
        << Chunks{closing, Poll(0)};
    QTest::newRow("cut-off request before the closing frame") << QByteArray::fromHex("00320155" "2F30015803313F0300")
                                                              << Chunks{closing, Poll(0)};
}

void TstSimulator::parser()
{
    QFETCH(QByteArray, stream);
    QFETCH(Chunks, requests);
    // Whole, byte by byte, and in a few random chunkings: the same requests every time.
    QList<Chunks> chunkings{{stream}, {}};
    for (char c : stream)
        chunkings[1] << QByteArray(1, c);
    // A fixed seed, so the random cuts are the same on every run.
    QRandomGenerator random(710);
    for (int k = 0; k < 3; ++k) {
        Chunks chunks;
        for (qsizetype at = 0; at < stream.size();) {
            // bounded(1, 9) excludes 9, giving pieces of 1 to 8 bytes; mid shortens the last piece
            // to what is left.
            const qsizetype n = random.bounded(1, 9);
            chunks << stream.mid(at, n);
            at += n;
        }
        chunkings << chunks;
    }
    for (const Chunks &chunks : chunkings) {
        // A new parser per chunking, so no state carries over from one to the next.
        RequestParser parser;
        Chunks out;
        for (const QByteArray &chunk : chunks)
            out << parser.feed(chunk);
        QCOMPARE(out, requests);
        // Nothing is left pending after the last request.
        QCOMPARE(parser.pendingBytes(), 0);
    }
}

void TstSimulator::parserBufferStaysBoundedUnderNoise()
{
    RequestParser parser;
    // Noise that keeps looking like the start of a request.
    const QByteArray noise = Addr(0) + SOH + "PPPPPPPPPPPPP";
    for (int i = 0; i < 1000; ++i) {
        QVERIFY(parser.feed(noise).isEmpty());
        // However much noise arrives, the buffer stays below the size of the longest request.
        QVERIFY(parser.pendingBytes() < RequestParser::MaxRequestBytes);
    }
    QCOMPARE(parser.feed(Poll(0)), Chunks{Poll(0)}); // back in step with the first real request
}

void TstSimulator::lineOpenCloseAndPurge()
{
    // Built by hand so that every signal is caught from the first write on.
    VirtualScheduler clock;
    BenchSimulator simulator(clock);
    SimLine line(clock, simulator);
    int chunks = 0, empties = 0;
    connect(&line, &SimLine::chunkReceived, &line, [&] { ++chunks; });
    connect(&line, &SimLine::transmitEmpty, &line, [&] { ++empties; });

    // Writing to a line that is not open fails.
    QVERIFY(!line.write(Short(0, 'U')));
    // Only SimulatorPortName opens, and the error names the refused port.
    QVERIFY(!line.open("/dev/ttyS0"));
    QVERIFY(!line.isOpen());
    QVERIFY(line.errorString().contains("/dev/ttyS0"));
    QVERIFY(line.open(SimulatorPortName));

    // Purged before it reached the bench: no reply, but the buffer did run empty.
    QVERIFY(line.write(Short(0, 'U')));
    // purge drops what is in flight, yet transmitEmpty still fires once.
    line.purge();
    clock.advance(100);
    QCOMPARE(chunks, 0);
    QCOMPARE(empties, 1);

    // Closed while the reply is on its way: it is not delivered, not even after reopening.
    QVERIFY(line.write(Short(0, 'U')));
    // Six ms in, the request is out but its reply has not yet arrived.
    clock.advance(6);
    line.close();
    QVERIFY(line.open(SimulatorPortName));
    clock.advance(100);
    QCOMPARE(chunks, 0);

    // With RTS set, the last write gets its reply.
    line.setRts(true);
    QVERIFY(line.write(Short(0, 'U')));
    clock.advance(100);
    QCOMPARE(chunks, 1);
    // One empty per write: the purged one, the one before the close, and this one.
    QCOMPARE(empties, 3);
}

// Runs the tests with a QCoreApplication; no GUI is needed.
QTEST_GUILESS_MAIN(TstSimulator)
#include "tst_simulator.moc"
