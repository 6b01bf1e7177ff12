/*
 * Tests CommandLine::parse against a fixed working directory. For each argument list it checks
 * which action is asked for and which URLs come with it. It also checks that conflicting or
 * unknown arguments give an error line followed by the usage text, and that help asks for the
 * usage alone.
 */
#include "PellixDava/app/CommandLine.hpp"

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

using Action = Invocation::Action;

// Relative paths are made absolute against this directory, without resolving "..".
std::variant<Invocation, Usage> parse(const std::vector<std::string>& arguments) {
    return CommandLine::parse(arguments, "/home/ana/Pictures");
}

TEST(AppCommandLine, WhatEachStartAsks) {
    struct Case {
        std::vector<std::string> arguments;
        Invocation expected;
    };
    // A repeated --settings is accepted, and repeated files are kept in their order. "--" ends the
    // options, so later arguments and "-" are files. With --upload, arguments with a scheme pass
    // unchanged, while "x:" and "g:" count as relative paths with ":" percent-encoded. Reserved
    // characters, percent signs and a byte that is not UTF-8 are percent-encoded too.
    const Case cases[] = {
        {{}, {Action::none, {}}},
        {{"--upload-clipboard"}, {Action::uploadClipboard, {}}},
        {{"--settings", "--settings"}, {Action::showSettings, {}}},
        {{"a.png", "/tmp/b c.pdf", "../up/ü.txt", "a.png"},
         {Action::uploadFiles,
          {"file:///home/ana/Pictures/a.png", "file:///tmp/b%20c.pdf",
           "file:///home/ana/Pictures/../up/%C3%BC.txt", "file:///home/ana/Pictures/a.png"}}},
        {{"--", "--settings", "-"},
         {Action::uploadFiles,
          {"file:///home/ana/Pictures/--settings", "file:///home/ana/Pictures/-"}}},
        // A file manager's items: URIs as they come, paths as file:// URLs, before or after.
        {{"a b.png", "--upload", "file:///tmp/c%20d.txt", "smb://nas/share/e.pdf", "trash:/f",
          "x:/not-a-scheme", "g:h.txt"},
         {Action::upload,
          {"file:///home/ana/Pictures/a%20b.png", "file:///tmp/c%20d.txt", "smb://nas/share/e.pdf",
           "trash:/f", "file:///home/ana/Pictures/x%3A/not-a-scheme",
           "file:///home/ana/Pictures/g%3Ah.txt"}}},
        {{"--upload"}, {Action::upload, {}}},
        {{"100%#?&;$'\"\\\xff.bin"},
         {Action::uploadFiles,
          {"file:///home/ana/Pictures/100%25%23%3F%26%3B%24%27%22%5C%FF.bin"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const auto parsed = parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<Invocation>(parsed)) << std::get<Usage>(parsed).text;
        EXPECT_EQ(std::get<Invocation>(parsed), c.expected);
    }
}

TEST(AppCommandLine, WhatItCannotDoIsExplained) {
    struct Case {
        std::vector<std::string> arguments;
        std::string firstLine;
    };
    // Unknown options are reported even after files, and any two of files, --upload,
    // --upload-clipboard and --settings together give the one-request error.
    const Case cases[] = {
        {{"--uplaod", "a.png"}, "PellixDava: unknown option --uplaod"},
        {{"--upload", "a.png", "--settings"},
         "PellixDava: one request at a time: files, --upload, --upload-clipboard or --settings"},
        {{"a.png", "-x"}, "PellixDava: unknown option -x"},
        {{"a.png", "--upload-clipboard"},
         "PellixDava: one request at a time: files, --upload, --upload-clipboard or --settings"},
        {{"--settings", "--upload-clipboard"},
         "PellixDava: one request at a time: files, --upload, --upload-clipboard or --settings"},
        {{"--upload-clipboard", "a.png"},
         "PellixDava: one request at a time: files, --upload, --upload-clipboard or --settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const auto parsed = parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<Usage>(parsed));
        const Usage& usage = std::get<Usage>(parsed);
        EXPECT_FALSE(usage.help);
        // The usage text is the error line, a newline, then the usage with help false.
        EXPECT_EQ(usage.text, c.firstLine + "\n" + CommandLine::usage());
    }
    // -h or --help, even after a file, gives the bare usage with help true.
    for (const auto& help : {std::vector<std::string>{"-h"}, {"a.png", "--help"}}) {
        EXPECT_EQ(parse(help),
                  (std::variant<Invocation, Usage>{Usage{CommandLine::usage(), true}}));
    }
}

} // namespace
} // namespace pellix::app
