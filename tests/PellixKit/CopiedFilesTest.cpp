/*
 * Tests the two parsers that turn copied-file clipboard text into a list of URIs: a text/uri-list
 * body, and a GNOME copied-files body whose first line names the action. Both are table-driven,
 * and each case carries a description that is printed when it fails.
 */
#include "PellixKit/clipboard/CopiedFiles.hpp"

#include <gtest/gtest.h>

namespace pellix {
namespace {

using Uris = std::vector<std::string>;

struct ListCase {
    const char* what;
    std::string text;
    Uris uris;
};

class UriList : public ::testing::TestWithParam<ListCase> {};

TEST_P(UriList, GivesTheUrisInOrder) {
    // The description follows the expectation so a failing row says which case it was.
    EXPECT_EQ(CopiedFiles::fromUriList(GetParam().text), GetParam().uris) << GetParam().what;
}

// Lines end at CRLF, LF or a lone CR; lines beginning with # and blank lines are skipped,
// surrounding spaces and tabs are trimmed, and a trailing NUL is ignored. URIs of any scheme are
// kept in order.
INSTANTIATE_TEST_SUITE_P(
    Table, UriList,
    ::testing::Values(
        ListCase{"CRLF line ends",
                 "file:///a/b.png\r\nfile:///c%20d.txt\r\n",
                 {"file:///a/b.png", "file:///c%20d.txt"}},
        ListCase{"LF line ends, no final one", "file:///a\nfile:///b", {"file:///a", "file:///b"}},
        ListCase{"comments and blank lines",
                 "# copied by a file manager\r\n\r\nfile:///a\r\n#file:///not\r\n\r\n",
                 {"file:///a"}},
        ListCase{"a lone CR ends a line too", "file:///a\rfile:///b", {"file:///a", "file:///b"}},
        ListCase{"a NUL after the last line", std::string("file:///a\r\n\0", 12), {"file:///a"}},
        ListCase{"spaces around a line", "  file:///a \t\r\n", {"file:///a"}},
        ListCase{"other schemes are kept for the reader to refuse",
                 "https://example.org/x.png\nfile:///a",
                 {"https://example.org/x.png", "file:///a"}},
        ListCase{"empty", "", {}}, ListCase{"only comments", "#a\n#b\n", {}}));

struct GnomeCase {
    const char* what;
    std::string text;
    Uris uris;
};

class GnomeCopiedFiles : public ::testing::TestWithParam<GnomeCase> {};

TEST_P(GnomeCopiedFiles, GivesTheUrisAfterTheAction) {
    // The URIs come back in order, with the action line left out.
    EXPECT_EQ(CopiedFiles::fromGnomeCopiedFiles(GetParam().text), GetParam().uris)
        << GetParam().what;
}

// Only copy or cut as the first line is accepted; without it, or with any other word, the list is
// empty even when URIs follow.
INSTANTIATE_TEST_SUITE_P(
    Table, GnomeCopiedFiles,
    ::testing::Values(
        GnomeCase{"copy", "copy\nfile:///a/b.png\nfile:///c", {"file:///a/b.png", "file:///c"}},
        GnomeCase{"cut with CRLF and a trailing newline", "cut\r\nfile:///a\r\n", {"file:///a"}},
        GnomeCase{"no action line", "file:///a\nfile:///b", {}},
        GnomeCase{"an unknown action", "move\nfile:///a", {}},
        GnomeCase{"action without files", "copy\n", {}}, GnomeCase{"empty", "", {}}));

} // namespace
} // namespace pellix
