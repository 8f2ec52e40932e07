/*
 * Keeps the run's phase and a generation counter. `start`, `stop` and `finish` each bump the
 * counter, and that voids every continuation `guard` wrapped before the bump.
 */
#include "bench/run/RunState.h"

namespace bench {

void RunState::start()
{
    ++m_generation;
    m_phase = Phase::Settling;
}

void RunState::enter(Phase phase)
{
    if (running())
        m_phase = phase;
}

void RunState::stop()
{
    ++m_generation;
    if (m_phase != Phase::Finished)
        m_phase = Phase::Ready;
}

void RunState::finish()
{
    ++m_generation;
    m_phase = Phase::Finished;
}

std::function<void()> RunState::guard(std::function<void()> fn) const
{
    // The generation is captured by value now and compared with the live one when the wrapper
    // runs.
    return [this, generation = m_generation, fn = std::move(fn)] {
        if (generation == m_generation && fn)
            fn();
    };
}

} // namespace bench
