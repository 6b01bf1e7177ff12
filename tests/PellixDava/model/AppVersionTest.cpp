/*
 * Checks that AppVersion::textFor writes "Version V (B)", with "development" standing for an empty
 * version and 0 for an empty build, each chosen independently of the other.
 */
#include "PellixDava/model/AppVersion.hpp"

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

// The four rows cover every mix of empty and non-empty version and build.
TEST(AppVersion, NamesTheVersionAndBuildWithStandInsForEmptyOnes) {
    const struct {
        std::string_view version, build;
        std::string expected;
    } cases[] = {
        {"1.4", "212", "Version 1.4 (212)"},
        {"", "", "Version development (0)"},
        {"1.4", "", "Version 1.4 (0)"},
        {"", "212", "Version development (212)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppVersion::textFor(c.version, c.build), c.expected);
    }
}

} // namespace
} // namespace pellix::app
