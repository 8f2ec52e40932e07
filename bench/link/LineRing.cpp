/*
 * Keeps the last line records in a ring of fixed size and fills it from the link's observer calls,
 * each stamped with the scheduler's clock. Until the ring is full, records are appended; after
 * that, record number serial overwrites slot serial % capacity, replacing the oldest.
 */
#include "bench/link/LineRing.h"

#include "common/Scheduler.h"

namespace bench {

// A capacity of zero or less becomes 1.
LineRing::LineRing(qsizetype capacity) : m_capacity(capacity > 0 ? capacity : 1)
{
}

void LineRing::append(LineRecord record)
{
    // With capacity 3, the fourth record (serial 3) overwrites slot 0.
    if (m_records.size() < m_capacity)
        m_records.append(std::move(record));
    else
        m_records[qsizetype(m_appended % m_capacity)] = std::move(record);
    ++m_appended;
}

void LineRing::clear()
{
    m_records.clear();
    m_appended = 0;
}

const LineRecord &LineRing::bySerial(qint64 serial) const
{
    Q_ASSERT(serial >= firstSerial() && serial < m_appended);
    return m_records.at(qsizetype(serial % m_capacity));
}

void LineRecorder::frameSent(const QByteArray &frame)
{
    m_ring.append({m_scheduler.nowMs(), LineRecord::Kind::Out, frame});
}

void LineRecorder::frameReceived(const QByteArray &frame)
{
    m_ring.append({m_scheduler.nowMs(), LineRecord::Kind::In, frame});
}

void LineRecorder::bytesDropped(const QByteArray &bytes)
{
    m_ring.append({m_scheduler.nowMs(), LineRecord::Kind::Dropped, bytes});
}

void LineRecorder::linkEvent(LinkEvent event, int address)
{
    m_ring.append({m_scheduler.nowMs(), LineRecord::Kind::Event, {}, event, address});
}

} // namespace bench
