/*
 * Feeds received chunks through two states: idle until a chunk starting with '/' opens a reply,
 * then appending until ETX sits second-to-last, when the reply is handed out and idle returns.
 */
#include "bench/link/ReplyAssembler.h"

#include "common/UTools.h"

namespace bench {

std::optional<QByteArray> ReplyAssembler::feed(const QByteArray &chunk)
{
    m_droppedLast = false;
    if (chunk.isEmpty())
        return std::nullopt;
    const bool startsReply = chunk.at(0) == '/';
    if (m_rxIdle) {
        if (!startsReply) {
            m_droppedLast = true; // not the start of a reply: lost
            return std::nullopt;
        }
        m_rxIdle = false;
        m_rxBuffer = chunk;
    } else if (startsReply && !m_rxBuffer.isEmpty()) {
        m_droppedLast = true; // a second reply in the middle of this one
        return std::nullopt;
    } else {
        m_rxBuffer += chunk;
    }
    if (m_rxBuffer.size() > MaxReplyBytes) {
        reset();
        return std::nullopt;
    }
    // ETX must sit one byte before the end, so a chunk ending exactly on ETX waits for one more
    // byte.
    if (m_rxBuffer.size() > 1 && m_rxBuffer.at(m_rxBuffer.size() - 2) == UTools::ETX) {
        QByteArray reply;
        reply.swap(m_rxBuffer);
        m_rxIdle = true;
        return reply;
    }
    return std::nullopt;
}

void ReplyAssembler::reset()
{
    m_rxIdle = true;
    m_rxBuffer.clear();
}

} // namespace bench
