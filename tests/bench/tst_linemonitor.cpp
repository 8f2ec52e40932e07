// The line monitor: frames of every kind decoded into device, command, groups and check
// verdict; the ring keeps the last 10 000 records and the rows follow it; nothing is
// collected while the window is closed; on the demo bench a stand's refusal shows up in
// the poll cycle, marked, with the retry after it; the rows saved as text, or the failure told.
#include "bench/link/FrameLink.h"
#include "bench/link/Frames.h"
#include "bench/link/LineDecode.h"
#include "bench/link/LineRing.h"
#include "bench/run/TFTest.h"
#include "bench/shell/LineMonitorModel.h"
#include "bench/shell/TFLineMonitor.h"
#include "bench/shell/TFMain.h"
#include "common/LogViewer.h"
#include "common/ServiceLog.h"
#include "common/UTools.h"
#include "tests/fixtures/ControllerWindow.h"
#include "tests/fixtures/EngineBench.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace bench;

// Registers the two enums with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// them in data rows.
Q_DECLARE_METATYPE(bench::LineDirection)
Q_DECLARE_METATYPE(bench::CheckVerdict)

namespace {

using UTools::ETX;
using UTools::SOH;

// Takes the frame by value, so the caller's frame is left as it was. The frame must not be empty,
// because its last byte is changed.
QByteArray withWrongCheck(QByteArray frame)
{
    // Adding one to the last byte makes it differ from the check byte the frame was built with.
    // Only that byte changes, so the decoder still finds the device, command and groups, but the
    // check verdict becomes Bad. A byte of 0x7F wraps, which still differs.
    frame.back() = char(frame.back() + 1);
    return frame;
}

/// Rows of the monitor as "device|command|check", the retries and errors marked with * and !.
QStringList rowsOf(const LineMonitorModel &m)
{
    // Builds one string per model row in model order, so a test can compare whole rows or search
    // for one. An example row is "!прием|Стенд 2|отказ|—".
    QStringList rows;
    for (int r = 0; r < m.rowCount(); ++r) {
        const auto cell = [&](int c) { return m.data(m.index(r, c)).toString(); };
        // A row carries a single mark. Error gives "!", Retry gives "*", and any other mark gives
        // nothing, so an unmarked row starts directly with its direction.
        const QString mark = m.mark(r) == LineMonitorModel::Mark::Error   ? QStringLiteral("!")
                             : m.mark(r) == LineMonitorModel::Mark::Retry ? QStringLiteral("*")
                                                                          : QString();
        // The mark comes first and is glued to the direction with no separator. The four cells
        // follow in the order direction, device, command, check, joined by "|".
        rows << mark + cell(LineMonitorModel::Direction) + QLatin1Char('|') + cell(LineMonitorModel::Device)
                    + QLatin1Char('|') + cell(LineMonitorModel::Command) + QLatin1Char('|')
                    + cell(LineMonitorModel::Check);
    }
    return rows;
}

// Opens the window through its menu action, found by object name, as the operator would. The
// caller then relies on main.lineMonitor having been created and shown by that action.
TFLineMonitor &openMonitor(TFMain &main)
{
    main.findChild<QAction *>(QStringLiteral("MLineMonitor"))->trigger();
    Q_ASSERT(main.lineMonitor && main.lineMonitor->isVisible());
    // Returns the window held by the main window. A later call after close and reopen returns the
    // same object, which the tests reuse.
    return *main.lineMonitor;
}

/// Stand 2 refuses one poll (NAK) of the run to come, then answers as before.
void refuseOnePollOfStand2(fixtures::ControllerWindow &w)
{
    // Queued on the simulator before the run starts. With count 1 only the first poll ('?')
    // addressed to device 2 is answered with NAK, and later polls go through.
    sim::FaultRule nak;
    nak.kind = sim::FaultKind::Nak;
    nak.device = 2;
    nak.command = '?';
    nak.count = 1;
    w.simulator.faults().add(nak);
}

} // namespace

// QTest runs each private slot as a test case. A slot ending in _data fills the table that the
// slot of the same name without the suffix reads row by row.
class TstLineMonitor : public QObject
{
    Q_OBJECT
private slots:
    void decodesEveryKindOfFrame_data();
    void decodesEveryKindOfFrame();
    void ringKeepsTheLastTenThousand();
    void collectsOnlyWhileOpen();
    void pollCycleShowsRefusalAndRetry();
    void savesRowsOrTellsWhy();
    void serviceLogHoldsTheRetryAndTheSave();
};

// Each row gives raw bytes and their direction together with every field the decoder is expected
// to report. Malformed input is expected to yield an empty device, "не кадр" and garbage=true,
// never a refusal.
void TstLineMonitor::decodesEveryKindOfFrame_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<LineDirection>("direction");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<CheckVerdict>("check");
    QTest::addColumn<bool>("refusal");
    QTest::addColumn<bool>("garbage");

    const auto out = LineDirection::Out;
    const auto in = LineDirection::In;
    // None is expected for frames that carry no check to verify: the closing frame, the
    // acknowledgement, the refusal and anything that is not a frame.
    const auto good = CheckVerdict::Good, bad = CheckVerdict::Bad, none = CheckVerdict::None;
    // The programming frame is built once, so that its wrong-check row differs from the good row
    // only in the last byte.
    frames::SourceProgram program;
    program.u = QStringLiteral("220");
    program.i = QStringLiteral("0.5");
    program.angle = QStringLiteral("60");
    const QByteArray programFrame = frames::sourceProgram(program);

    // Frames we send are built with the same builders the application uses, so these rows follow
    // any change to the wire format.
    QTest::newRow("source reading") << frames::sourceRead() << out << "Источник" << "? (опрос)" << QStringList{} << good
                                    << false << false;
    QTest::newRow("source programming")
        << programFrame << out << "Источник" << "P (программирование)" << QStringList{"1=220", "2=0.5", "4=60"} << good
        << false << false;
    QTest::newRow("source programming, wrong check byte")
        << withWrongCheck(programFrame) << out << "Источник" << "P (программирование)"
        << QStringList{"1=220", "2=0.5", "4=60"} << bad << false << false;
    QTest::newRow("source off") << frames::sourceOff() << out << "Источник" << "D (выключение)" << QStringList{} << good
                                << false << false;
    QTest::newRow("stand probe") << frames::probe(frames::standAddress(2)) << out << "Стенд 2" << "U (проба)"
                                 << QStringList{} << good << false << false;
    QTest::newRow("stand setup")
        << frames::standSetup(10, "220", "5", "0.5 L", "10") << out << "Стенд 10" << "U (параметры испытания)"
        << QStringList{"h=0", "i=0", "a=220", "b=5", "d=0.5 L", "e=10"} << good << false << false;
    QTest::newRow("meter setup") << frames::meterSetup(1, 'P', "3", "1600", "2") << out << "Стенд 1"
                                 << "P (параметры счетчиков)" << QStringList{"g=3", "f=1600", "e=2"} << good << false
                                 << false;
    QTest::newRow("stand poll") << frames::standPoll(frames::standAddress(3)) << out << "Стенд 3" << "? (опрос)"
                                << QStringList{} << good << false << false;
    QTest::newRow("clear a position") << frames::clearPosition(frames::standAddress(1), 42) << out << "Стенд 1"
                                      << "W (сброс места)" << QStringList{"42"} << good << false << false;
    QTest::newRow("stop all") << frames::stopAll() << out << "Все" << "X (стоп)" << QStringList{} << good << false
                              << false;
    QTest::newRow("closing frame") << frames::closingFrame() << out << "Все" << "X (закрытие)" << QStringList{} << none
                                   << false << false;
    // Replies are built by the fixtures. The group list is every "key(value)" pair in the order
    // sent, shown as "key=value".
    QTest::newRow("source reply") << fixtures::dataReply('1', "1(220)2(0.5)4(0.5)E(0)") << in << "Источник"
                                  << "данные" << QStringList{"1=220", "2=0.5", "4=0.5", "E=0"} << good << false << false;
    // The reply address character is one past the stand number: '2' is stand 1, '3' is stand 2,
    // '4' is stand 3 and ';' ('0'+11) is stand 10. '1' is the source.
    QTest::newRow("stand reply") << fixtures::dataReply('3', "1(0.12)100(-0.5)") << in << "Стенд 2" << "данные"
                                 << QStringList{"1=0.12", "100=-0.5"} << good << false << false;
    QTest::newRow("stand reply, wrong check byte")
        << withWrongCheck(fixtures::dataReply('3', "1(0.12)")) << in << "Стенд 2" << "данные" << QStringList{"1=0.12"}
        << bad << false << false;
    // A reply cut inside a group still decodes the complete groups. The unfinished text is kept,
    // prefixed with "?". The check is still good because the fixture computes it over the cut
    // body.
    QTest::newRow("stand reply, field cut") << fixtures::dataReply('2', "1(0.12)2(0.") << in << "Стенд 1" << "данные"
                                            << QStringList{"1=0.12", "?2(0."} << good << false << false;
    QTest::newRow("acknowledgement") << fixtures::ackReply(';') << in << "Стенд 10" << "подтверждение"
                                     << QStringList{} << none << false << false;
    // Only the NAK reply sets refusal. It has no check byte to verify, hence None.
    QTest::newRow("refusal") << fixtures::nakReply('4') << in << "Стенд 3" << "отказ" << QStringList{} << none << true
                             << false;
    // These three rows are shapes the decoder must reject: random bytes, a reply whose end byte
    // never comes, and a request too short to hold an address.
    QTest::newRow("noise") << QByteArray("\x55\xAA\x13 zz") << in << "" << "не кадр" << QStringList{} << none << false
                           << true;
    QTest::newRow("reply without its end") << QByteArray("/2\x02" "1(0.1)") << in << "" << "не кадр" << QStringList{}
                                           << none << false << true;
    QTest::newRow("request of no shape") << QByteArray("1" "\x05") << out << "" << "не кадр" << QStringList{} << none
                                         << false << true;
}

// The decoder gets nothing but the bytes and their direction. QTEST compares each field with the
// data column of the same name in the current row.
void TstLineMonitor::decodesEveryKindOfFrame()
{
    QFETCH(QByteArray, bytes);
    QFETCH(LineDirection, direction);
    const DecodedFrame d = decodeFrame(bytes, direction);
    QTEST(d.device, "device");
    QTEST(d.command, "command");
    QTEST(d.groups, "groups");
    QTEST(d.check, "check");
    QTEST(d.refusal, "refusal");
    QTEST(d.garbage, "garbage");
}

// The ring holds at most 10 000 records. After 10 001 appends the oldest one, at time 0, is gone,
// so the ring starts at time 1 and ends at time 10 000.
void TstLineMonitor::ringKeepsTheLastTenThousand()
{
    LineRing ring;
    LineMonitorModel model(ring);
    // timeMs is the loop counter, so each record's time is also its append number.
    for (int i = 0; i < 9990; ++i)
        ring.append({i, LineRecord::Kind::Out, frames::sourceRead()});
    // The model only takes in new records when catchUp is called. Here it sees 9 990 records and
    // no overflow yet.
    model.catchUp();
    QCOMPARE(model.rowCount(), 9990);
    // The ring goes round between two looks of the view: the rows it lost go too.
    for (int i = 9990; i < 10001; ++i)
        ring.append({i, LineRecord::Kind::In, fixtures::ackReply('1')});
    QCOMPARE(ring.size(), 10000);
    QCOMPARE(ring.at(0).timeMs, 1);
    QCOMPARE(ring.at(9999).timeMs, 10000);
    // Between the two catchUp calls the ring grew by 11 and dropped 1. The model must drop its
    // first row as well as appending, or it would show 10 001 rows with a stale first row.
    model.catchUp();
    QCOMPARE(model.rowCount(), 10000);
    // The Time column shows timeMs as a plain number. Row 0 must now be the record appended
    // second.
    QCOMPARE(model.data(model.index(0, LineMonitorModel::Time)).toString(), QStringLiteral("1"));
    QCOMPARE(model.data(model.index(9999, LineMonitorModel::Time)).toString(), QStringLiteral("10000"));
    // The last row is one of the acknowledgements appended last, decoded as "подтверждение".
    QCOMPARE(model.data(model.index(9999, LineMonitorModel::Command)).toString(), QStringLiteral("подтверждение"));
}

// The window is observed only between opening and closing the monitor. Frames exchanged at other
// times never reach the ring.
void TstLineMonitor::collectsOnlyWhileOpen()
{
    fixtures::ControllerWindow w(QStringLiteral("linemonitoropen"));
    QVERIFY(w.ready());
    TFMain &main = w.openOnSimulator();
    QCOMPARE(main.frameLink->observer(), nullptr); // nobody watches by default
    // The first periodic source reading happens here while nothing observes the link, so it must
    // leave no row behind.
    w.scheduler.advance(3500);

    TFLineMonitor &monitor = openMonitor(main);
    QVERIFY(monitor.watching());
    const qint64 opened = w.scheduler.nowMs();
    // Exactly one request and its reply fall into these 3.5 s, so the model has exactly two rows.
    w.scheduler.advance(3500); // one periodic source reading
    QCOMPARE(rowsOf(monitor.model()), (QStringList{"передача|Источник|? (опрос)|верно", "прием|Источник|данные|верно"}));
    // Record times come from the virtual scheduler, so they lie after the moment the window was
    // opened.
    QVERIFY(monitor.ring().at(0).timeMs > opened); // the scheduler's time

    monitor.close();
    QCOMPARE(main.frameLink->observer(), nullptr);
    // The test compares the count of appends rather than the number of rows, so any frame seen
    // while closed would show up even if the ring were full.
    const qint64 kept = monitor.ring().appended();
    // Ten seconds cover several periodic readings. None of them may be recorded while the window
    // is closed.
    w.scheduler.advance(10000);
    QCOMPARE(monitor.ring().appended(), kept);

    // Reopening attaches the same window again. Its ring keeps what it had, and the next reading
    // adds its two records on top.
    openMonitor(main);
    w.scheduler.advance(3500);
    QCOMPARE(monitor.ring().appended(), kept + 2);
}

void TstLineMonitor::pollCycleShowsRefusalAndRetry()
{
    fixtures::ControllerWindow w(QStringLiteral("linemonitornak"));
    QVERIFY(w.ready());
    TFMain &main = w.openOnDemoBench(true);
    TFLineMonitor &monitor = openMonitor(main);
    // The fault is queued before the run starts, so the first poll of stand 2 in the run is the
    // one refused.
    refuseOnePollOfStand2(w);
    // The run is in the automatic error mode, which polls every present stand in cycles.
    main.AAutoMistake->trigger();
    main.runWindow->AGo->trigger();
    // The row expected for the refusal has an Error mark, an incoming direction, stand 2 and a
    // check shown as "—".
    const QString refusal = QStringLiteral("!прием|Стенд 2|отказ|—");
    // The loop steps virtual time in 1 s steps until the refusal row appears, for at most 120 s.
    // The next 3 s let the retry and the repeated poll with its reply arrive.
    for (int s = 0; s < 120 && !rowsOf(monitor.model()).contains(refusal); ++s)
        w.scheduler.advance(1000);
    w.scheduler.advance(3000);

    const QStringList rows = rowsOf(monitor.model());
    const qsizetype at = rows.indexOf(refusal);
    // The index must be above 0 because the refused poll is expected just before the refusal. On
    // failure, all rows are printed.
    QVERIFY2(at > 0, qPrintable(rows.join('\n')));
    // The poll refused, the retry marked, the same poll again and stand 2's results.
    QCOMPARE(rows.at(at - 1), QStringLiteral("передача|Стенд 2|? (опрос)|верно"));
    // The retry row is made by the software, not read from the line. It has no direction or check
    // ("—") and carries the Retry mark.
    QCOMPARE(rows.at(at + 1), QStringLiteral("*—|Стенд 2|повтор запроса|—"));
    // The search for the repeated poll and its data starts after the retry row, so it cannot match
    // rows from before the refusal.
    const QStringList after = rows.mid(at + 2);
    QVERIFY(after.indexOf(QStringLiteral("передача|Стенд 2|? (опрос)|верно"))
            < after.indexOf(QStringLiteral("прием|Стенд 2|данные|верно")));
    // The rest of the cycle: the other stands polled and answering with their results.
    for (const QString &stand : {QStringLiteral("Стенд 1"), QStringLiteral("Стенд 3")}) {
        QVERIFY(rows.contains(QStringLiteral("передача|%1|? (опрос)|верно").arg(stand)));
        QVERIFY(rows.contains(QStringLiteral("прием|%1|данные|верно").arg(stand)));
    }
    // Only one row may contain "!", so the refusal is the single row marked as an error.
    QCOMPARE(rows.filter(QStringLiteral("!")).size(), 1); // nothing else in red

    // Filtered to stand 3, its frames and nothing of stand 2.
    monitor.CBDevice->setCurrentIndex(monitor.CBDevice->findData(QStringLiteral("Стенд 3")));
    // Choosing a device in the combo filters the model itself, so rowsOf now returns only the
    // filtered rows.
    const QStringList stand3 = rowsOf(monitor.model());
    QVERIFY(!stand3.isEmpty());
    // Each remaining row either names stand 3 or is a broadcast "Все" row. The sum equals the row
    // count only if nothing of stand 2 or the source is left.
    QVERIFY(stand3.filter(QStringLiteral("Стенд 3")).size() + stand3.filter(QStringLiteral("|Все|")).size()
            == stand3.size());
}

void TstLineMonitor::savesRowsOrTellsWhy()
{
    fixtures::ControllerWindow w(QStringLiteral("linemonitorsave"));
    QVERIFY(w.ready());
    TFMain &main = w.openOnSimulator();
    TFLineMonitor &monitor = openMonitor(main);
    w.scheduler.advance(3500);
    // One source reading gives exactly two rows to save: the request and the reply.
    QCOMPARE(monitor.model().rowCount(), 2);

    // Scripts the next dialog: the file dialog gets the path and is accepted. Then Save is
    // clicked, which opens that dialog.
    const auto saveAs = [&](const QString &file) {
        w.prompts.onDialog([file](QDialog &d) {
            static_cast<QFileDialog &>(d).selectFile(file);
            return true;
        });
        monitor.BSave->click();
    };
    const QString file = w.dir.filePath(QStringLiteral("линия.txt"));
    saveAs(file);
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Lines are split on '\n' and empty pieces are dropped, so a trailing newline does not count
    // as a line.
    const QStringList lines = QString::fromUtf8(saved.readAll()).split('\n', Qt::SkipEmptyParts);
    // Three lines: a tab-separated header followed by one line per model row.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).startsWith(QStringLiteral("Время, мс\tНаправление\tУстройство")));
    // The third line is the reply row. Its fields are separated by tabs in the same column order
    // as the header.
    QVERIFY(lines.at(2).contains(QStringLiteral("\tприем\tИсточник\tданные\t")));

    // The folder does not exist, so writing fails. The user is told with an error prompt whose
    // text starts with the fixed prefix.
    saveAs(w.dir.filePath(QStringLiteral("нет такой папки/линия.txt")));
    QVERIFY(w.prompts.lastText().startsWith(QStringLiteral("Журнал линии не сохранен. ")));
    QCOMPARE(w.prompts.shown().last().icon, Prompts::Icon::Error);
}

void TstLineMonitor::serviceLogHoldsTheRetryAndTheSave()
{
    fixtures::ControllerWindow w(QStringLiteral("servicelogrun"));
    QVERIFY(w.ready());
    // For the duration of the block the working directory is the test's own directory, so any
    // relative path used inside resolves there. It is restored at the end.
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(w.dir.path());
    {
        // The log takes the scheduler and a fixed start time. Its first line is stamped with that
        // time, which the last check depends on.
        ServiceLog log(w.scheduler, QStringLiteral("TK710"), QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
        TFMain &main = w.openOnDemoBench(true);
        refuseOnePollOfStand2(w);
        main.AAutoMistake->trigger();
        main.runWindow->AGo->trigger();
        // Steps virtual time in 1 s steps, for at most 30 minutes, until the completion prompt has
        // been shown.
        for (int s = 0; s < 60 * 30 && !w.prompts.texts().contains(QStringLiteral("Тест завершен")); ++s)
            w.scheduler.advance(1000);
        w.prompts.onDialog([](QDialog &) { return true; }); // the serial numbers as they are
        main.runWindow->ADateinBase->trigger();
        // Saving to the archive disables the action, so the same results cannot be stored twice.
        QVERIFY(!main.runWindow->ADateinBase->isEnabled());

        // "Сервис" → "Журнал" shows what is in memory too; no frames, only the fault.
        main.findChild<QAction *>(QStringLiteral("MLog"))->trigger();
        // The viewer is expected to show entries held in memory, not only those already on disk.
        QVERIFY(main.logViewer && main.logViewer->isVisible());
        const QString shown = main.logViewer->Text->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral(" info tk710.link: Отказ (NAK): стенд 2\n")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral(" info tk710.link: Повтор запроса: стенд 2\n")));
        // Exactly two link entries are expected, the refusal and the retry. The frames themselves
        // never go to the service log.
        QCOMPARE(shown.count(QStringLiteral("tk710.link")), 2);
        QVERIFY(shown.contains(QStringLiteral(" info tk710.archive: Сохранено в архив: поверок 1, счетчиков ")));
        // The session entry is first and carries the start time given to the log.
        QVERIFY(shown.startsWith(QStringLiteral("2024-06-01 09:00:00.000 info tk710.session: Запуск TK710 ")));
        main.logViewer->close();
    }
    // The log was destroyed when its block closed, before the working directory went back.
    QDir::setCurrent(oldCwd);
}

QTEST_MAIN(TstLineMonitor)
#include "tst_linemonitor.moc"
