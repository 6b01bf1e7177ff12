/*
 * Checks Utf8::withControlsReplaced against a table. Each C0 control except tab, DEL, each C1
 * control, each stray or invalid byte and each byte of a cut-off sequence becomes U+FFFD. Other
 * text, including U+00A0 and the line and paragraph separators, is left alone.
 */
#include "PellixKit/base/Utf8.hpp"

#include <gtest/gtest.h>

namespace pellix {
namespace {

struct ControlCase {
    const char* what;
    std::string text;
    std::string expected;
};

class ControlsReplaced : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlsReplaced, GiveTheRowsText) {
    EXPECT_EQ(Utf8::withControlsReplaced(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlsReplaced,
    ::testing::Values(
        ControlCase{"plain text, brackets, spaces and tabs stay", "shot [1] (x)\t\xC3\xA9.png",
                    "shot [1] (x)\t\xC3\xA9.png"},
        ControlCase{"an escape sequence loses its escape", "\x1b[2Jx", "\uFFFD[2Jx"},
        ControlCase{"line breaks", "a\r\nb", "a\uFFFD\uFFFDb"},
        ControlCase{"NUL and DEL", std::string("a\0b\x7f", 4), "a\uFFFDb\uFFFD"},
        ControlCase{"C1 controls, first and last", "\xC2\x80x\xC2\x9B", "\uFFFDx\uFFFD"},
        ControlCase{"the first letter after C1 stays", "\xC2\xA0", "\xC2\xA0"},
        ControlCase{"each stray byte", "a\x9b\xff", "a\uFFFD\uFFFD"},
        ControlCase{"a cut-off sequence", "a\xE2\x82", "a\uFFFD\uFFFD"},
        ControlCase{"the line and paragraph separators are no controls", "a\u2028b", "a\u2028b"},
        ControlCase{"nothing", "", ""}),
    [](const ::testing::TestParamInfo<ControlCase>& info) {
        // Rows are named by index because the what texts contain spaces, which gtest does not
        // allow in parameter names.
        return "row" + std::to_string(info.index);
    });

} // namespace
} // namespace pellix
