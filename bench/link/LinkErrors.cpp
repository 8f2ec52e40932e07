// Missing and refused replies: the two watchdogs, the retry budgets of source and stand
// requests, the link reset and the link error boxes (never two at once).
//
// A stand request is sent three times (at 0, about 5 s and about 10 s) and given up after
// about 15 s (during a run only that stand, for the rest of the point). A source request is
// sent twice, then the run's point is started again, and the link to the source is declared
// lost at its third failure, which stops a run.
#include "bench/link/TransEngine.h"

#include "bench/link/FrameLink.h"
#include "bench/link/Frames.h"
#include "bench/link/LinkHost.h"
#include "bench/link/TAsynCom.h"
#include "common/LogCategories.h"
#include "common/Prompts.h"
#include "common/Scheduler.h"

namespace bench {

void TransEngine::showLinkError(const QString &text)
{
    // Timers and replies go on while the box is open; a further failure must not stack a
    // second box on the first.
    if (ErrorShown)
        return;
    ErrorShown = true;
    m_prompts.plain(QString(), text);
    ErrorShown = false;
}

QString deviceName(int address)
{
    if (address == frames::SourceAddress)
        return QStringLiteral("источник");
    return QStringLiteral("стенд %1").arg(address - 1);
}

void TransEngine::note(LinkEvent event, int address)
{
    if (LinkObserver *observer = m_link.observer())
        observer->linkEvent(event, address);
    // Faults and retries only, never the frames: the run pays for a line only when it
    // already waits for a retry. A device given up is a warning and reaches the file at once.
    switch (event) {
    case LinkEvent::NoReply:
        qCInfo(logLink).noquote() << QStringLiteral("Нет ответа: ") + deviceName(address);
        break;
    case LinkEvent::Retry:
        qCInfo(logLink).noquote() << QStringLiteral("Повтор запроса: ") + deviceName(address);
        break;
    case LinkEvent::GivenUp:
        qCWarning(logLink).noquote() << QStringLiteral("Попытки исчерпаны, связь потеряна: ") + deviceName(address);
        break;
    }
}

void TransEngine::TDogTimer()
{
    TDog->stop();
    if (Frame.CurTrans.Priority >= 0)
        note(LinkEvent::NoReply, Frame.CurTrans.Address);
    // A reply that never completed is forgotten, or it would swallow every reply after it.
    m_link.resetReply();
    LinkError(NoReply);
}

void TransEngine::TDogStendTimer()
{
    TDogStend->stop();
    m_link.resetReply();
    if (Frame.CurTrans.Priority < 0 || Frame.CurTrans.Kind != trProbe)
        return;
    const int address = Frame.CurTrans.Address;
    note(LinkEvent::NoReply, address);
    ResetLink([this, address] {
        if (address == frames::SourceAddress) {
            // Without the source there is nothing to test: the rest of the cycle goes, and
            // with it the end marker (the probe is abandoned), so the modes stay off.
            ClearTrans();
            NextTrans();
            showLinkError(QStringLiteral("Источник не отвечает ! Опрос."));
        } else if (address < frames::standAddress(1) || address > frames::standAddress(MaxStands)) {
            showLinkError(QStringLiteral("Ошика задания адреса стенда !"));
        } else {
            const int stand = address - 1;
            m_host.stands()[std::size_t(stand)].Present = false;
            Frame.Busy = false;
            m_host.standSilent(stand);
            NextTrans();
        }
    });
}

void TransEngine::LinkError(LinkFault reason)
{
    if (Frame.CurTrans.Priority < 0)
        return;
    switch (Frame.CurTrans.Kind) {
    case trSourceRead:
    case trSourceProgram:
    case trSourceOff:
        sourceRequestFailed(reason);
        break;
    case trStandSetup:
    case trMeterSetup:
    case trStandPoll:
    case trStandReset:
    case trStandCommand:
        standRequestFailed(reason);
        break;
    default:
        break; // probes have their own watchdog; markers expect nothing
    }
}

void TransEngine::sourceRequestFailed(LinkFault reason)
{
    if (Frame.CurTrans.Address != frames::SourceAddress) {
        showLinkError(QStringLiteral("Ошибка задания адреса подчиненного ! Опрос параметров источника !"));
        return;
    }
    ++Frame.Failures;
    Frame.SourceFailing = true;
    if (Frame.Failures == 1) {
        retryCurrent();
    } else if (Frame.Failures == 2) {
        ResetLink([this] {
            ClearTrans();
            NextTrans();
            m_host.restartPoint();
        });
    } else {
        note(LinkEvent::GivenUp, frames::SourceAddress);
        ResetLink([this, reason] {
            ClearTrans();
            NextTrans();
            clearCounters();
            m_host.setLinkMenusEnabled(false);
            // A run stops here, before the box says why; outside a run only the source
            // panels go back to their captions.
            m_host.sourceLost();
            showLinkError(reason == NoReply ? QStringLiteral("Источник не отвечает !")
                                            : QStringLiteral("Ошибка контрольной суммы!"));
        });
    }
}

void TransEngine::standRequestFailed(LinkFault reason)
{
    const int address = Frame.CurTrans.Address;
    if (address < frames::standAddress(1)) {
        showLinkError(QStringLiteral("Ошибка задания адреса подчиненного ! Стенд"));
        return;
    }
    ++Frame.Failures;
    if (Frame.Failures < 3) {
        retryCurrent();
        return;
    }
    note(LinkEvent::GivenUp, address);
    ResetLink([this, reason, address] {
        const QString stand = QString::number(address - 1);
        giveUpStand(address - 1, reason == NoReply ? QStringLiteral("Стенд №") + stand + QStringLiteral(" не отвечает !")
                                                   : QStringLiteral("Ошибка контрольной суммы! Стенд №") + stand);
    });
}

void TransEngine::giveUpStand(int stand, const QString &message)
{
    clearCounters();
    if (m_host.mode() == 0) {
        ClearTrans();
        NextTrans();
    } else {
        // During a run the other stands are measured on: this one is left out until the
        // next point, and its meters get no data at this one.
        Frame.SkippedStands.insert(stand);
        const int address = frames::standAddress(stand);
        Frame.TransQueue.removeIf([address](const TTrans &t) { return t.Address == address; });
        // The request given up is the current one, unless the operator's Stop let it go and
        // the switch-off is under way.
        if (Frame.CurTrans.Priority < 0 || Frame.CurTrans.Address == address)
            NextTrans();
        if (Frame.ReportedStands.contains(stand))
            return;
        Frame.ReportedStands.insert(stand);
    }
    showLinkError(message);
}

void TransEngine::AbandonStandRequest()
{
    switch (Frame.CurTrans.Kind) {
    case trStandSetup:
    case trMeterSetup:
    case trStandPoll:
    case trStandReset:
    case trStandCommand:
        break;
    default:
        return;
    }
    if (Frame.CurTrans.Priority < 0)
        return;
    TDog->stop();
    m_link.resetReply();
    Frame.CurTrans.Priority = -1;
    Frame.Busy = false;
    clearCounters();
}

void TransEngine::retryCurrent()
{
    note(LinkEvent::Retry, Frame.CurTrans.Address);
    m_port.Purge();
    pauseThen(AckPauseMs, [this] { Frame.Busy = false; }); // the same request goes out again
}

void TransEngine::ResetLink(std::function<void()> then)
{
    m_port.Purge();
    pauseThen(AckPauseMs, [this, then = std::move(then)] {
        Frame.Busy = false;
        m_host.forgetSetPoints();
        if (then)
            then();
    });
}

} // namespace bench
