// What the line monitor keeps: the last frames of the bench line, each with its time and
// direction, in a ring of fixed size, and the recorder that fills it from the link's tap.
// Appending is all the link pays while the monitor watches; decoding is the view's job.
#pragma once

#include "bench/link/LinkObserver.h"

#include <QByteArray>
#include <QList>

class Scheduler;

namespace bench {

struct LineRecord
{
    enum class Kind : quint8 { Out, In, Dropped, Event };

    qint64 timeMs = 0;   ///< the scheduler's clock
    Kind kind = Kind::Out;
    QByteArray bytes;    ///< the frame or the dropped chunk; empty for an event
    LinkEvent event = LinkEvent::NoReply; ///< for Kind::Event
    int address = 0;     ///< for Kind::Event: device number of the request concerned
};

class LineRing
{
public:
    static constexpr qsizetype DefaultCapacity = 10000;

    explicit LineRing(qsizetype capacity = DefaultCapacity);

    void append(LineRecord record);
    void clear();

    qsizetype capacity() const { return m_capacity; }
    qsizetype size() const { return m_records.size(); }
    /// Records ever appended (since the last clear); the record `serial` (counted from 0) is
    /// still held when firstSerial() <= serial < appended().
    qint64 appended() const { return m_appended; }
    qint64 firstSerial() const { return m_appended - m_records.size(); }
    /// The record `serial`; it must still be held.
    const LineRecord &bySerial(qint64 serial) const;
    /// The i-th record held, the oldest first.
    const LineRecord &at(qsizetype i) const { return bySerial(firstSerial() + i); }

private:
    qsizetype m_capacity;
    QList<LineRecord> m_records; ///< a ring once full: record `serial` at serial % capacity
    qint64 m_appended = 0;
};

/// The link's tap writing into a ring, each record stamped with the scheduler's time.
class LineRecorder final : public LinkObserver
{
public:
    LineRecorder(Scheduler &scheduler, LineRing &ring) : m_scheduler(scheduler), m_ring(ring) {}

    void frameSent(const QByteArray &frame) override;
    void frameReceived(const QByteArray &frame) override;
    void bytesDropped(const QByteArray &bytes) override;
    void linkEvent(LinkEvent event, int address) override;

private:
    Scheduler &m_scheduler;
    LineRing &m_ring;
};

} // namespace bench
