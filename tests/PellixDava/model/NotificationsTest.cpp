/*
 * Tests that Notifications delivers a posted object to every observer of that name, in the order
 * they were added, and to no observer of another name.
 */
#include "PellixDava/model/Notifications.hpp"

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

TEST(Notifications, DeliverTheObjectToEveryObserverOfThatNameOnly) {
    Notifications notifications;
    std::vector<std::string> seen;
    notifications.observe("a", [&](const std::any& object) {
        seen.push_back("first " + std::any_cast<std::string>(object));
    });
    notifications.observe("a", [&](const std::any&) { seen.push_back("second"); });
    notifications.observe("b", [&](const std::any&) { seen.push_back("other"); });

    notifications.post("a", std::string("x"));
    // Posting a name that nobody observes, with no object, reaches nobody and is expected not to
    // fail.
    notifications.post("nobody listens");

    EXPECT_EQ(seen, (std::vector<std::string>{"first x", "second"}));
}

} // namespace
} // namespace pellix::app
