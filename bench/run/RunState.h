// The life of a run in the test run window, as one explicit state owned by no widget: what the
// run is doing now, and a generation that every continuation a run posts carries, so that one
// that comes due after the run stopped, started again or the window closed does nothing.
#pragma once

#include <functional>

namespace bench {

class RunState
{
public:
    enum class Phase {
        Ready,           ///< no run, or a run stopped: GO starts one
        Settling,        ///< a point's frames are on their way, the source settles
        Measuring,       ///< the point's countdown runs
        SpecialEnding,   ///< a special point's countdown ran out; its meters are being judged
        AwaitingReadings,///< a register point waits for the typed start readings ("Далее")
        AwaitingVerdicts,///< a register point waits for the operator's verdicts and GO
        Finished,        ///< the test ran to its end
    };

    Phase phase() const { return m_phase; }
    /// A run is under way (not ready, not finished).
    bool running() const { return m_phase != Phase::Ready && m_phase != Phase::Finished; }
    int generation() const { return m_generation; }

    /// GO on a run not under way: a new generation, the first point settling.
    void start();
    /// A step within the run; nothing once the run is over.
    void enter(Phase phase);
    /// Stop, the window closed, a link fault: every continuation of this run is void.
    void stop();
    /// The last point done.
    void finish();

    /// `fn` wrapped so that it runs only while the run that made it is the current one.
    std::function<void()> guard(std::function<void()> fn) const;

private:
    Phase m_phase = Phase::Ready;
    int m_generation = 0;
};

} // namespace bench
