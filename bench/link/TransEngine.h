// The transaction engine of the bench link. Nothing is written to the line when an operation
// is asked for: every exchange is a TTrans in a priority queue, a 200 ms pump sends one at a
// time, and the reply handler judges each complete reply by the Kind of the transaction in
// progress. Watchdogs catch missing replies, LinkError retries and finally gives up with a
// message. The engine owns no widgets; it reaches the windows through LinkHost.
//
// Waits of the bench ("100 ms after a stand's acknowledgement", "1000 ms after the stop-all
// command", the link reset) are continuations posted on the scheduler. While one is pending
// the engine is paused: the pump skips its ticks and completed replies are dropped, so the
// request just acknowledged never goes out twice and the queue moves on exactly once.
#pragma once

#include "bench/link/LinkObserver.h"
#include "bench/link/UTrans.h"
#include "common/Scheduler.h"

#include <QList>
#include <QObject>
#include <functional>

class Prompts;

namespace bench {

class FrameLink;
class LinkHost;
class TAsynCom;

/// A device of the line as the service log names it: "источник", "стенд N".
QString deviceName(int address);

class TransEngine : public QObject
{
    Q_OBJECT
public:
    static constexpr int PumpMs = 200;          ///< TGoAction: one request per tick at most
    static constexpr int DogMs = 5000;          ///< TDog: reply time of ordinary requests
    static constexpr int DogStendMs = 3000;     ///< TDogStend: reply time of probes
    static constexpr int AckPauseMs = 100;      ///< after a stand's acknowledgement, a retry, a reset
    static constexpr int StopAllPauseMs = 1000; ///< after the stop-all command
    /// The source readings that wait for a programmed source to settle: after the point's
    /// frames, before the polls.
    static constexpr int SettleReadPriority = 98;
    /// Markers done in one tick at most before the tick is left to the next.
    static constexpr int MarkersPerTick = 8;

    /// Why LinkError is called.
    enum LinkFault { Refused = 0, NoReply = 1 };

    TransEngine(Scheduler &scheduler, TAsynCom &port, FrameLink &link, LinkHost &host,
                Prompts &prompts, QObject *parent = nullptr);
    ~TransEngine() override;

    /// Starts the pump. stop() halts it and both watchdogs (the program is closing).
    void start();
    void stop();

    // The queue.
    /// Appends a copy of `t` to the queue.
    void AddTrans(const TTrans &t);
    /// Empties the queue; a poll cycle in progress is dropped, any other current
    /// transaction stays current.
    void ClearTrans();
    /// Takes the queued transaction of highest priority into CurTrans; false (and CurTrans
    /// idle) when the queue is empty.
    bool NextTrans();

    /// One tick of TGoAction.
    void PumpTrans();
    /// A complete reply from the line.
    void DispatchReply(const QByteArray &reply);
    /// Queues the meter setup frame of every present stand, then a poll cycle.
    void SendMeterFrames();
    /// "Опросить стенды": probes of the source and of the ticked stands (numbers 1..10),
    /// then the end marker. Nothing while the console button is down.
    void AReplyExecute(const QList<int> &tickedStands);

    // Missing and refused replies.
    void TDogTimer();
    void TDogStendTimer();
    void LinkError(LinkFault reason);
    /// Purges the port and, after the pause, clears Busy, forgets the source set points and
    /// runs `then` (the rest of the caller).
    void ResetLink(std::function<void()> then = {});

    /// A request to a stand in progress is let go (its retries included), so that what the
    /// operator asks for next — Stop — is not held up by a stand that does not answer.
    void AbandonStandRequest();
    /// The port is gone: nothing is in progress or queued any more, the set points are
    /// forgotten, and the pump sends nothing until a port is open again.
    void PortLost();

    /// A wait is pending: the pump sends nothing and replies are dropped until it is over.
    bool paused() const { return m_pauses > 0; }

    TFrame Frame;
    bool StandFound = false; ///< some stand acknowledged during the current probe cycle
    bool ErrorShown = false; ///< a link error box is on screen

    SchedulerTimer *const TGoAction; ///< the pump, 200 ms, repeating
    SchedulerTimer *const TDog;      ///< reply watchdog, 5000 ms
    SchedulerTimer *const TDogStend; ///< probe watchdog, 3000 ms

private:
    /// Does the current transaction: true when something went on the line (or a wait began),
    /// false for a marker, done at once.
    bool pumpOne();
    /// Runs `then` after `ms`, the engine paused meanwhile.
    void pauseThen(int ms, std::function<void()> then);
    void send(const QByteArray &frame);
    void clearCounters();
    void standReplyHeard();
    /// Sends `frame` as the current request, watched by TDog.
    void sendWatched(const QByteArray &frame);
    /// A data reply (source status or stand results) whose check byte did not match.
    void checksumError(bool fromSource);
    void sourceRequestFailed(LinkFault reason);
    void standRequestFailed(LinkFault reason);
    /// A stand used its retries: outside a run the queue goes; in a run only its requests,
    /// and it is skipped for the rest of the point. Then `message`.
    void giveUpStand(int stand, const QString &message);
    /// Purge, wait, and let the pump send the current request once more.
    void retryCurrent();
    /// Tells the line monitor, when one watches.
    void note(LinkEvent event, int address);
    /// Shows a link error unless one is on screen already.
    void showLinkError(const QString &text);

    Scheduler &m_scheduler;
    TAsynCom &m_port;
    FrameLink &m_link;
    LinkHost &m_host;
    Prompts &m_prompts;
    int m_pauses = 0; ///< waits still pending
};

} // namespace bench
