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

TEST(Ascii, TrimmingDropsWhiteSpaceAtEitherEndOnly) {
    EXPECT_EQ(Ascii::trimmed(" \t\r\n\v\fa b\tc \n"), "a b\tc");
    EXPECT_EQ(Ascii::trimmed(" \t "), "");
    EXPECT_EQ(Ascii::trimmed(""), "");
    // A no-break space is no ASCII white space.
    EXPECT_EQ(Ascii::trimmed("\xC2\xA0x "), "\xC2\xA0x");
}

} // namespace
} // namespace pellix
