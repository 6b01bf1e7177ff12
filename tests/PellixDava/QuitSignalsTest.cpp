/*
 * Checks that QuitSignals hands SIGTERM and SIGINT to its callback from the Qt event loop rather
 * than inside the signal handler, keeps them in the order raised, refuses a second instance while
 * one is alive, and puts the previous handlers back when it is destroyed.
 */
#include "PellixDava/qt/QuitSignals.hpp"
#include "tests/PellixDava/EventLoop.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace pellix::app {
namespace {

using pellix::testing::processEventsUntil;

// Passing no new action only reads the current one, so the handler installed for `signal` is left
// as it was.
void (*currentHandler(int signal))(int) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

TEST(QuitSignals, TerminationAndInterruptArriveOnTheEventLoopAndTheOldHandlersComeBack) {
    const auto termBefore = currentHandler(SIGTERM);
    const auto intBefore = currentHandler(SIGINT);
    std::vector<int> received;
    {
        QuitSignals installed([&](int signal) { received.push_back(signal); });
        ::raise(SIGTERM);
        EXPECT_TRUE(received.empty()) << "the handler itself only writes to the pipe";
        ASSERT_TRUE(processEventsUntil([&] { return received.size() == 1; }));
        ::raise(SIGINT);
        ASSERT_TRUE(processEventsUntil([&] { return received.size() == 2; }));
        EXPECT_THROW(QuitSignals([](int) {}), std::logic_error);
    }
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
    EXPECT_EQ(currentHandler(SIGTERM), termBefore);
    EXPECT_EQ(currentHandler(SIGINT), intBefore);
}

} // namespace
} // namespace pellix::app
