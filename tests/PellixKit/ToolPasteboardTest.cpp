/*
 * Tests how ToolPasteboard chooses a command-line clipboard tool from an Environment and how it
 * runs that tool. The tools are shell scripts written into temporary directories placed on the
 * Environment's PATH; depending on the test they log their arguments and environment, answer with
 * fixed text, or never answer. The checks cover the backend chosen for each session and set of
 * tools, the exact arguments passed, that the key never reaches a tool, and that a silent
 * clipboard owner holds up one reading only once.
 */
#include "PellixKit/clipboard/ToolPasteboard.hpp"

#include "PellixKit/clipboard/Clipboard.hpp"

#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace pellix {
namespace {

using Backend = ToolPasteboard::Backend;

struct ChoiceCase {
    const char* what;
    std::vector<std::string> tools;
    std::vector<std::pair<std::string, std::string>> variables;
    Backend backend;
};

class BackendChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(BackendChoice, FollowsTheSessionAndTheToolsFound) {
    testing::TempDir bin;
    for (const auto& name : GetParam().tools) {
        // Tools for the row are created executable in bin, which comes last on PATH.
        testing::writeProgram(bin / name, "");
    }
    // A non-executable decoy earlier in PATH must not count.
    testing::TempDir decoys;
    for (const auto* name : {"wl-paste", "wl-copy", "xclip", "xsel"}) {
        std::ofstream(decoys / name) << "not a program\n";
        // The decoys keep only owner read and write, so they are files named like the tools but
        // not runnable.
        std::filesystem::permissions(decoys / name, std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
    }
    Environment environment{
        {"PATH", "relative:" + decoys.path().string() + ":" + bin.path().string()}};
    for (const auto& [name, value] : GetParam().variables) {
        environment.set(name, value);
    }
    EXPECT_EQ(ToolPasteboard::choose(environment), GetParam().backend) << GetParam().what;
}

// Rows: wl-clipboard is chosen under Wayland, xclip serves Wayland when wl-clipboard is absent,
// X11 prefers xclip over xsel even when wl tools exist, empty session variables count as unset,
// and no session or no tool gives none.
INSTANTIATE_TEST_SUITE_P(
    Table, BackendChoice,
    ::testing::Values(
        ChoiceCase{"Wayland",
                   {"wl-paste", "wl-copy", "xclip"},
                   {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
                   Backend::wayland},
        ChoiceCase{"Wayland without wl-clipboard uses Xwayland's clipboard",
                   {"xclip"},
                   {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
                   Backend::xclip},
        ChoiceCase{
            "X11", {"wl-paste", "wl-copy", "xclip", "xsel"}, {{"DISPLAY", ":0"}}, Backend::xclip},
        ChoiceCase{"X11 without xclip", {"xsel"}, {{"DISPLAY", ":0"}}, Backend::xsel},
        ChoiceCase{"empty WAYLAND_DISPLAY and DISPLAY",
                   {"wl-paste", "wl-copy", "xclip"},
                   {{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ""}},
                   Backend::none},
        ChoiceCase{"no session", {"wl-paste", "wl-copy", "xclip", "xsel"}, {}, Backend::none},
        ChoiceCase{"X11 without tools", {}, {{"DISPLAY", ":0"}}, Backend::none}));

TEST(ToolPasteboard, WithoutAClipboardReadsNothingAndWritesNothing) {
    // No session variable is set, so the backend is none whatever tools /usr/bin holds.
    ToolPasteboard pasteboard(Environment{{"PATH", "/usr/bin:/bin"}});
    ASSERT_EQ(pasteboard.backend(), Backend::none);
    EXPECT_TRUE(pasteboard.urls().empty());
    EXPECT_FALSE(pasteboard.data("image/png"));
    // With no backend, clear and setString must simply return.
    pasteboard.clear();
    pasteboard.setString("text");
}

// The clipboard tools are started with fixed arguments and without the key in their
// environment: nothing they show in ps or /proc, even long after, holds it.
TEST(ToolPasteboard, TheKeyReachesNoClipboardTool) {
    // A marker string to search the tool's log for.
    const std::string key = "pk-clipboard-leak-check-5e1f";
    testing::TempDir bin;
    const auto log = bin / "calls.log";
    // Each call appends ARGV and its arguments, then its whole environment, to the log; a TARGETS
    // listing answers image/png and text/uri-list, any other read answers a file URL, and a write
    // swallows its input.
    testing::writeProgram(bin / "xclip", "{ printf 'ARGV'; printf ' %s' \"$@\"; echo; env; } >> '" +
                                             log.string() +
                                             "'\n"
                                             "case \"$*\" in\n"
                                             "*TARGETS*) printf 'image/png\\ntext/uri-list\\n' ;;\n"
                                             "*-o*) printf 'file:///nowhere\\n' ;;\n"
                                             "*) cat > /dev/null ;;\n"
                                             "esac\n");
    // The key is handed to ToolPasteboard in PELLIX_TOKEN, inside the very Environment used to
    // start the tool.
    ToolPasteboard pasteboard(Environment{{"PATH", bin.path().string() + ":/usr/bin:/bin"},
                                          {"DISPLAY", ":0"},
                                          {"PELLIX_TOKEN", key}});
    ASSERT_EQ(pasteboard.backend(), Backend::xclip);
    // Each of the four calls starts the tool at least once, adding to the log.
    pasteboard.urls();
    pasteboard.data("image/png");
    pasteboard.clear();
    pasteboard.setString("https://pellix.example/u/a.png");

    const std::string calls = testing::contentsOf(log);
    // Writing text uses -i with type UTF8_STRING and listing uses -o with TARGETS, both on the
    // clipboard selection.
    EXPECT_NE(calls.find("ARGV -selection clipboard -i -t UTF8_STRING"), std::string::npos)
        << calls;
    EXPECT_NE(calls.find("ARGV -selection clipboard -o -t TARGETS"), std::string::npos) << calls;
    // Neither the key nor the variable's name shows up in any logged argument list or environment.
    EXPECT_EQ(calls.find(key), std::string::npos) << calls;
    EXPECT_EQ(calls.find("PELLIX_TOKEN"), std::string::npos) << calls;
}

struct SilenceCase {
    const char* what;
    // What the stand-in wl-paste does for a listing and for a read; "" for stay silent.
    const char* listing;
    const char* reading;
    // The questions it was asked before the pasteboard stopped asking.
    const char* asked;
};

void PrintTo(const SilenceCase& silence, std::ostream* out) {
    *out << silence.what;
}

class OwnerSilence : public ::testing::TestWithParam<SilenceCase> {};

// Reading the clipboard (files, then a PNG, then a TIFF) asks several questions, on the
// application's event loop among others: an owner that does not answer holds it up once.
TEST_P(OwnerSilence, IsWaitedForOnceInOneReading) {
    testing::TempDir bin;
    const auto log = bin / "asked.log";
    const auto answer = [](const char* what) {
        // An empty answer becomes exec sleep 60, so the process being waited on outlives the
        // one-second timeout by far.
        return *what == '\0' ? std::string("exec sleep 60") : std::string(what);
    };
    // Each call logs its arguments on one line before answering, so the log lists every question
    // asked.
    const std::string script = "echo \"$*\" >> '" + log.string() + "'\n" + "case \"$*\" in\n" +
                               "--list-types) " + answer(GetParam().listing) + " ;;\n" + "*) " +
                               answer(GetParam().reading) + " ;;\n" + "esac\n";
    testing::writeProgram(bin / "wl-paste", script);
    testing::writeProgram(bin / "wl-copy", "");
    // A one-second timeout keeps each silent answer short.
    ToolPasteboard pasteboard(
        Environment{{"PATH", bin.path().string() + ":/usr/bin:/bin"}, {"WAYLAND_DISPLAY", "w"}},
        std::chrono::seconds(1));

    // Clipboard::anything gives nothing; the log shows that no question followed the first
    // unanswered one, and unreachable() reports the silence.
    EXPECT_TRUE(Clipboard::anything(pasteboard, Date{}).empty());
    EXPECT_EQ(testing::contentsOf(log), GetParam().asked);
    EXPECT_EQ(pasteboard.unreachable(), "the clipboard did not answer");
}

// Listing: the type listing goes unanswered and nothing more is asked. Reading: the listing offers
// uri-list and png, the uri-list read goes unanswered, and the png read is never tried.
INSTANTIATE_TEST_SUITE_P(
    Clipboard, OwnerSilence,
    ::testing::Values(SilenceCase{"Listing", "", "", "--list-types\n"},
                      SilenceCase{"Reading", "printf 'text/uri-list\\nimage/png\\n'", "",
                                  "--list-types\n--no-newline --type text/uri-list\n"}),
    [](const ::testing::TestParamInfo<SilenceCase>& info) { return info.param.what; });

} // namespace
} // namespace pellix
