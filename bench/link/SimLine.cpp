// The in-process line to the bench simulator, timed as the wire would be.
#include "bench/link/SimLine.h"

#include "common/Scheduler.h"
#include "sim/BenchSimulator.h"

#include <algorithm>

namespace bench {

SimLine::SimLine(Scheduler &scheduler, sim::BenchSimulator &simulator, QObject *parent)
    : SerialLine(parent), m_scheduler(scheduler), m_simulator(&simulator)
{
    // Simulator replies pass through deliverReply, which times them on the receive wire before
    // they surface as received chunks.
    connect(&simulator, &sim::BenchSimulator::transmit, this, &SimLine::deliverReply);
    connect(&simulator, &sim::BenchSimulator::unplugged, this, [this] {
        // While closed, an unplug is ignored, so vanished is emitted once per open.
        if (!m_open)
            return;
        close();
        emit vanished(QStringLiteral("устройство отключено"));
    });
}

bool SimLine::open(const QString &portName)
{
    if (m_open) {
        m_error = QStringLiteral("The port is already open");
        return false;
    }
    if (portName != SimulatorPortName) {
        m_error = QStringLiteral("No such port: %1").arg(portName);
        return false;
    }
    m_open = true;
    m_error.clear();
    // Both wires start free now, so the first chunk each way waits only for its own wire time.
    m_txFreeAtMs = m_rxFreeAtMs = m_scheduler.nowMs();
    return true;
}

void SimLine::close()
{
    m_open = false;
    // Bumping the generations voids every posted delivery: each lambda compares its captured
    // generation and does nothing on mismatch.
    ++m_txGeneration;
    ++m_rxGeneration;
    m_txPending = 0;
}

void SimLine::applySettings(const LineSettings &settings)
{
    if (m_open)
        m_settings = settings;
}

bool SimLine::write(const QByteArray &bytes)
{
    if (!m_open) {
        m_error = QStringLiteral("The port is not open");
        return false;
    }
    if (bytes.isEmpty())
        return true;

    // Each byte keeps the parity in force when written, so parity switches between writes show in
    // the history.
    for (char b : bytes)
        m_sent.append(SentByte{b, m_settings.parity});
    if (m_sent.size() > SentHistory)
        m_sent.remove(0, m_sent.size() - SentHistory);

    const qint64 now = m_scheduler.nowMs();
    // Example: a write at 100 ms while the wire is busy until 120 ms, with a wire time of 5 ms,
    // arrives at 125 ms; the next write queues behind it.
    const qint64 arrival = std::max(now, m_txFreeAtMs) + sim::wireTimeMs(bytes.size(), m_settings.baudRate);
    m_txFreeAtMs = arrival;
    ++m_txPending;
    const quint64 generation = m_txGeneration;
    m_scheduler.post(int(arrival - now), [this, bytes, generation] {
        if (generation != m_txGeneration)
            return;
        if (m_simulator)
            m_simulator->receive(bytes);
        // The controller switches parity when the buffer runs dry, not after every write.
        if (--m_txPending == 0)
            emit transmitEmpty();
    }, this);
    return true;
}

void SimLine::purge()
{
    // With nothing in flight there is nothing to drop, and no transmitEmpty follows.
    if (m_txPending == 0)
        return;
    ++m_txGeneration;
    m_txPending = 0;
    m_txFreeAtMs = m_scheduler.nowMs();
    const quint64 generation = m_txGeneration;
    // Posted, not emitted, so callers see it after purge returns, and only if the line is still
    // open and not purged again.
    m_scheduler.post(0, [this, generation] {
        if (generation == m_txGeneration && m_open)
            emit transmitEmpty();
    }, this);
}

void SimLine::deliverReply(const QByteArray &chunk)
{
    if (!m_open)
        return;
    const qint64 now = m_scheduler.nowMs();
    const qint64 arrival = std::max(now, m_rxFreeAtMs) + sim::wireTimeMs(chunk.size(), m_settings.baudRate);
    m_rxFreeAtMs = arrival;
    const quint64 generation = m_rxGeneration;
    m_scheduler.post(int(arrival - now), [this, chunk, generation] {
        if (generation == m_rxGeneration)
            emit chunkReceived(chunk, LineErrorNone);
    }, this);
}

} // namespace bench
