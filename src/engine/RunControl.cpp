#include "engine/RunControl.h"

#include <chrono>

namespace tallowby {

void RunControl::requestStop() {
    m_state.store(Stopped, std::memory_order_relaxed);
    // Taking the lock orders the store before a waiter's next look.
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

void RunControl::pause() {
    int expected = Running;
    m_state.compare_exchange_strong(expected, Paused, std::memory_order_relaxed);
}

void RunControl::resume() {
    int expected = Paused;
    m_state.compare_exchange_strong(expected, Running, std::memory_order_relaxed);
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

void RunControl::reset() {
    m_state.store(Running, std::memory_order_relaxed);
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

bool RunControl::waitWhilePaused() {
    std::unique_lock lock(m_mutex);
    // A stop set from a signal handler wakes nobody: the wait looks again
    // every 50 ms.
    while (m_state.load(std::memory_order_relaxed) == Paused)
        m_changed.wait_for(lock, std::chrono::milliseconds(50));
    return m_state.load(std::memory_order_relaxed) == Stopped;
}

} // namespace tallowby
