// A tap on the bench line for whoever wants to watch it (the line monitor): the frame link
// reports every request it sends and every reply it completes, the chunks reply assembly
// throws away, and the transaction engine its time-outs, retries and given-up devices.
// No observer is set by default, and one is set only while somebody watches: the link then
// pays one pointer test per frame.
#pragma once

#include <QByteArray>

namespace bench {

/// What the engine decided about an exchange, beside the frames themselves.
enum class LinkEvent : quint8 {
    NoReply, ///< the reply watchdog ran out
    Retry,   ///< the same request goes out again (after a refusal, a time-out, a bad check byte)
    GivenUp, ///< the device used up its retries: the link to it is declared lost
};

class LinkObserver
{
public:
    virtual ~LinkObserver() = default;

    /// A request as it went on the line, address byte included.
    virtual void frameSent(const QByteArray &frame) = 0;
    /// A complete reply, as reply assembly handed it on.
    virtual void frameReceived(const QByteArray &frame) = 0;
    /// Received bytes that made no reply: noise before a reply, a second reply cut into one
    /// in progress.
    virtual void bytesDropped(const QByteArray &bytes) = 0;
    /// `address`: the device number of the request in question (1 source, N + 1 stand N).
    virtual void linkEvent(LinkEvent event, int address) = 0;
};

} // namespace bench
