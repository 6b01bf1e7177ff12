/*
 * Tests QtMainQueue inside a running QCoreApplication, driving the event loop with
 * processEventsUntil. post() may be called from any thread and runs its jobs in order on the main
 * thread. after() runs a job once at its moment, unless the returned handle cancels it.
 * background() runs work on another thread and its continuation on the main thread. Destroying the
 * queue waits for running work and drops the continuation.
 */
#include "PellixDava/qt/QtMainQueue.hpp"
#include "tests/PellixDava/EventLoop.hpp"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace pellix::app {
namespace {

using namespace std::chrono_literals;
using pellix::testing::processEventsUntil;

// True when the calling thread is the one the application object lives on.
bool onMainThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

TEST(QtMainQueue, PostsFromAnyThreadRunOnTheMainThreadInOrder) {
    QtMainQueue queue;
    std::vector<int> ran;
    bool allOnMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            queue.post([&, i] {
                allOnMain = allOnMain && onMainThread();
                ran.push_back(i);
            });
        }
    });
    // Joining first guarantees that all three posts were made before `ran` is checked.
    worker.join();
    EXPECT_TRUE(ran.empty()) << "a post runs from the event loop, never inside post()";
    ASSERT_TRUE(processEventsUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(allOnMain);
}

TEST(QtMainQueue, TimersRunOnceInTheOrderOfTheirMomentsAndCancelledOnesNever) {
    QtMainQueue queue;
    std::vector<std::string> ran;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration firstAt{};
    // Moments 60, 30, 20 and 40 ms. Leaving out the cancelled 30 ms job, they fire as early (20),
    // dropped handle (40), late (60), which is not the order they were set.
    queue.after(60ms, [&] { ran.push_back("late"); });
    const auto cancelled = queue.after(30ms, [&] { ran.push_back("cancelled"); });
    queue.after(20ms, [&] {
        firstAt = std::chrono::steady_clock::now() - start;
        ran.push_back("early");
    });
    // Dropping a handle leaves its job in place.
    {
        queue.after(40ms, [&] { ran.push_back("dropped handle"); });
    }
    cancelled->cancel();

    ASSERT_TRUE(processEventsUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"early", "dropped handle", "late"}));
    // The 20 ms job must not fire before its moment.
    EXPECT_GE(firstAt, 20ms);
    cancelled->cancel(); // again, after the others ran: nothing happens
    // A predicate that is never true just runs the loop for 50 ms, giving any stray timer a chance
    // to fire.
    processEventsUntil([] { return false; }, 50ms);
    EXPECT_EQ(ran.size(), 3u);
}

TEST(QtMainQueue, AStaleHandleDoesNotCancelALaterTimer) {
    QtMainQueue queue;
    int first = 0;
    int second = 0;
    // A 0 ms timer fires on a following pass of the event loop.
    const auto stale = queue.after(0ms, [&] { ++first; });
    ASSERT_TRUE(processEventsUntil([&] { return first == 1; }));
    // Qt hands out freed timer ids again; the old handle must not reach the new timer.
    const auto fresh = queue.after(10ms, [&] { ++second; });
    // Cancelling a handle whose job has already run must leave `fresh` untouched, even if Qt
    // reused the timer id.
    stale->cancel();
    ASSERT_TRUE(processEventsUntil([&] { return second == 1; }));
}

TEST(QtMainQueue, BackgroundWorkRunsOffTheMainThreadAndResumesOnIt) {
    QtMainQueue queue;
    std::atomic<bool> workOnMain{true};
    bool doneOnMain = false;
    bool done = false;
    // The first function is the work, run off the main thread; the second resumes on the main
    // thread once the work is done.
    queue.background([&] { workOnMain = onMainThread(); },
                     [&] {
                         doneOnMain = onMainThread();
                         done = true;
                     });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    EXPECT_FALSE(workOnMain);
    EXPECT_TRUE(doneOnMain);
}

// The queue goes out of scope while the 50 ms work is still sleeping.
TEST(QtMainQueue, GoingAwayWaitsForWorkAndDropsWhatItWouldResume) {
    std::atomic<bool> finished{false};
    bool resumed = false;
    {
        QtMainQueue queue;
        queue.background(
            [&] {
                std::this_thread::sleep_for(50ms);
                finished = true;
            },
            [&] { resumed = true; });
    }
    // The destructor did not return until the work finished.
    EXPECT_TRUE(finished);
    // Runs the loop for 50 ms so that a continuation still queued would have had its chance to
    // run.
    processEventsUntil([] { return false; }, 50ms);
    EXPECT_FALSE(resumed);
}

} // namespace
} // namespace pellix::app
