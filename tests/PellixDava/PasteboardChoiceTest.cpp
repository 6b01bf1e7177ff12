/*
 * A table test of PasteboardChoice::make. Each row puts empty programs with the listed names into
 * a temporary PATH, sets both a Wayland and an X11 display, and checks whether the result is a
 * ToolPasteboard on the Wayland backend. The rows show that both wl-paste and wl-copy must be
 * present and that the Qt platform name decides. With "wayland" or "wayland-egl" the tools are
 * taken; with xcb or offscreen they are not, even when the tools are installed.
 */
#include "PellixDava/app/PasteboardChoice.hpp"

#include "PellixKit/clipboard/ToolPasteboard.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

// `what` also names the generated test, so it must stay a valid gtest name: letters and digits
// only.
struct ChoiceCase {
    const char* what;
    const char* platform;
    std::vector<std::string> tools;
    bool wlClipboard;
};

// Makes gtest print a row by its name instead of dumping the struct's bytes.
void PrintTo(const ChoiceCase& choice, std::ostream* out) {
    *out << choice.what;
}

class PasteboardChoiceTable : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PasteboardChoiceTable, TakesWlClipboardOnlyUnderQtsWaylandPlatform) {
    testing::TempDir bin;
    for (const auto& name : GetParam().tools) {
        // The files are empty, because only their presence on PATH is under test.
        testing::writeProgram(bin / name, "");
    }
    // Both sessions are there, as under XWayland: only the platform decides.
    const Environment environment{
        {"PATH", bin.path().string()}, {"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":1"}};

    const auto pasteboard =
        PasteboardChoice::make(GetParam().platform, environment, *QGuiApplication::clipboard());
    // The dynamic type is the only way the test can tell which pasteboard was chosen.
    const auto* tools = dynamic_cast<const ToolPasteboard*>(pasteboard.get());
    EXPECT_EQ(tools != nullptr, GetParam().wlClipboard);
    if (tools != nullptr) {
        EXPECT_EQ(tools->backend(), ToolPasteboard::Backend::wayland);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PasteboardChoiceTable,
    ::testing::Values(
        ChoiceCase{"WaylandWithTheTools", "wayland", {"wl-paste", "wl-copy", "xclip"}, true},
        ChoiceCase{"WaylandEglWithTheTools", "wayland-egl", {"wl-paste", "wl-copy"}, true},
        ChoiceCase{"WaylandWithoutWlCopy", "wayland", {"wl-paste", "xclip"}, false},
        ChoiceCase{"WaylandWithoutTools", "wayland", {}, false},
        ChoiceCase{"X11WithTheTools", "xcb", {"wl-paste", "wl-copy", "xclip"}, false},
        ChoiceCase{"Offscreen", "offscreen", {"wl-paste", "wl-copy"}, false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.what; });

} // namespace
} // namespace pellix::app
