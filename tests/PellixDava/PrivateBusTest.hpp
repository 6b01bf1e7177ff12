#pragma once

#include "tests/PellixDava/PrivateBus.hpp"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <memory>

namespace pellix::testing {

// A suite whose tests share one private session bus; each is skipped where dbus-daemon is
// not installed.
class PrivateBusTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { bus_ = std::make_unique<PrivateBus>(); }
    static void TearDownTestSuite() { bus_.reset(); }

    void SetUp() override {
        if (!bus_->ok()) {
            GTEST_SKIP() << "needs dbus-daemon";
        }
    }

    // The same named connection each time it is asked for.
    static QDBusConnection connection(const char* name) {
        return bus_->connect(QLatin1String(name));
    }

    static inline std::unique_ptr<PrivateBus> bus_;
};

} // namespace pellix::testing
