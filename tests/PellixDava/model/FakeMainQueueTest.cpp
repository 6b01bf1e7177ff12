/*
 * Checks FakeMainQueue, the virtual clock that the model tests use in place of real time. Timed
 * jobs run only when advance() reaches their moment. A cancelled job never runs. A job posted from
 * inside a timed job runs in the same advance. Background work and its completion run under
 * runUntilIdle() without moving the clock.
 */
#include "tests/support/app/FakeMainQueue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellix::testing {
namespace {

// The model's timing rules are only as trustworthy as the queue that stands in for time.
TEST(FakeMainQueue, RunsJobsAtTheirVirtualMomentsAndNeverCancelledOnes) {
    FakeMainQueue queue;
    std::vector<std::string> ran;
    queue.after(std::chrono::duration<double>(6), [&] { ran.push_back("6 s"); });
    auto cancelled = queue.after(std::chrono::duration<double>(0.6), [&] { ran.push_back("no"); });
    queue.after(std::chrono::duration<double>(0.6), [&] {
        ran.push_back("0.6 s");
        queue.post([&] { ran.push_back("posted at 0.6 s"); });
    });
    queue.background([&] { ran.push_back("work"); }, [&] { ran.push_back("done"); });
    cancelled->cancel();

    // At virtual time zero only immediate work runs, here the background job and then its
    // completion, and none of the timed jobs.
    queue.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"work", "done"}));
    // Reaching 5.9 s runs the 0.6 s job and the post it makes, skips the cancelled 0.6 s job, and
    // leaves only the 6 s job pending.
    queue.advance(std::chrono::duration<double>(5.9));
    EXPECT_EQ(ran.back(), "posted at 0.6 s");
    EXPECT_EQ(queue.pending(), 1u);
    queue.advance(std::chrono::duration<double>(0.1));
    EXPECT_EQ(ran.back(), "6 s");
    EXPECT_EQ(queue.now().count(), 6.0);
}

} // namespace
} // namespace pellix::testing
