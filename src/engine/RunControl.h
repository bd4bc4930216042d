#pragma once
// How the thread that watches a run stops or pauses the thread that runs it.
//
// The run asks shouldStop() between elements and records: while nothing was
// asked that is one relaxed load of a state word. A paused run waits there
// until it is resumed or stopped, so the counts the watcher reads stay as
// they are while, say, the user is asked whether to stop.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tallowby {

class RunControl {
  public:
    RunControl() = default;
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    // Asks the run to stop at its next check; wakes a paused run.
    void requestStop();
    // The same from a signal handler: a lock-free store and nothing else. A
    // paused run notices it within its wait's timeout.
    void requestStopFromSignal() { m_state.store(Stopped, std::memory_order_relaxed); }
    // Holds the run at its next check until resume() or a stop. No effect
    // once a stop was asked.
    void pause();
    void resume();
    // Running again after a stop, for the next run.
    void reset();
    bool stopRequested() const { return m_state.load(std::memory_order_relaxed) == Stopped; }

    // For the run: true when it is to stop; blocks while paused.
    bool shouldStop() {
        if (m_state.load(std::memory_order_relaxed) == Running) [[likely]]
            return false;
        return waitWhilePaused();
    }

  private:
    enum State : int { Running, Paused, Stopped };
    static_assert(std::atomic<int>::is_always_lock_free, "a signal handler stores the state");

    bool waitWhilePaused();

    std::atomic<int> m_state{Running};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace tallowby
