#include "PellixKit/base/Ascii.hpp"

#include <gtest/gtest.h>

namespace pellix {
namespace {

// Only A-Z change: UTF-8 letters stay as they are, whatever the locale would say of them.
TEST(Ascii, OnlyTheLettersAToZChangeCase) {
    EXPECT_EQ(Ascii::lowered("Content-TYPE: \xC3\x89t\xC3\xA9 @[`{"),
              "content-type: \xC3\x89t\xC3\xA9 @[`{");
    EXPECT_TRUE(Ascii::equalsIgnoringCase("LocalHost", "localhost"));
    EXPECT_FALSE(Ascii::equalsIgnoringCase("localhost", "localhost."));
    EXPECT_FALSE(Ascii::equalsIgnoringCase("\xC3\x89", "\xC3\xA9"));
    EXPECT_FALSE(Ascii::equalsIgnoringCase("@", "`"));
}

} // namespace
} // namespace pellix
