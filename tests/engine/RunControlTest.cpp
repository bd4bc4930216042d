// The stop and pause a watching thread gives a run: a stop is seen at the
// run's next check, a pause holds the run there until it is resumed or
// stopped, and a stop from a signal handler reaches a paused run too.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "engine/RunControl.h"

using namespace tallowby;
using namespace std::chrono_literals;

namespace {

// Runs shouldStop() on a thread of its own; done says it has returned.
struct Checker {
    RunControl& control;
    std::atomic<bool> done{false};
    bool result = false;
    std::thread thread;
    explicit Checker(RunControl& c) : control(c) {
        thread = std::thread([this] {
            result = control.shouldStop();
            done = true;
        });
    }
    ~Checker() {
        if (thread.joinable()) thread.join();
    }
    bool returnsWithin(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        return done;
    }
};

TEST(RunControl, StopIsSeenAtTheNextCheck) {
    RunControl control;
    EXPECT_FALSE(control.shouldStop());
    EXPECT_FALSE(control.stopRequested());
    control.requestStop();
    EXPECT_TRUE(control.stopRequested());
    EXPECT_TRUE(control.shouldStop());
    control.pause(); // too late: the run stays stopped, not held
    control.resume();
    EXPECT_TRUE(control.shouldStop());
}

TEST(RunControl, PauseHoldsTheRunUntilResumed) {
    RunControl control;
    control.pause();
    Checker check(control);
    EXPECT_FALSE(check.returnsWithin(120ms)) << "a paused run goes on";
    control.resume();
    ASSERT_TRUE(check.returnsWithin(2000ms));
    EXPECT_FALSE(check.result);
}

// The ways a paused run can be stopped: from another thread (which wakes it
// at once) or from a signal handler (seen within the wait's timeout).
TEST(RunControl, StopEndsAPause) {
    for (bool fromSignal : {false, true}) {
        RunControl control;
        control.pause();
        Checker check(control);
        EXPECT_FALSE(check.returnsWithin(30ms));
        if (fromSignal)
            control.requestStopFromSignal();
        else
            control.requestStop();
        ASSERT_TRUE(check.returnsWithin(2000ms)) << (fromSignal ? "from a signal" : "from a thread");
        EXPECT_TRUE(check.result);
    }
}

RunControl* g_signalled = nullptr;
extern "C" void stopOnSignal(int) {
    g_signalled->requestStopFromSignal();
}

TEST(RunControl, SignalHandlerStopsTheRun) {
    RunControl control;
    g_signalled = &control;
    struct sigaction sa {
    }, old{};
    sa.sa_handler = stopOnSignal;
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
    std::raise(SIGUSR1);
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_TRUE(control.shouldStop());
}

} // namespace
