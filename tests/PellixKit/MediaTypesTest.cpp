/*
 * Checks how MediaTypes::forName turns a file name into a media type string, giving
 * application/octet-stream when nothing matches. The fixture writes glob lines in the
 * weight:type:pattern[:flags] layout to fresh files in a temporary directory. Each test then
 * passes forName the list of those paths, in order. When the listed database is absent, a built-in
 * table of common types must answer instead. Called with its default list, forName must give the
 * same results for common types on any system.
 */
#include "PellixKit/net/MediaTypes.hpp"

#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace pellix {
namespace {

// One expectation: the name given to forName and the exact type string it must return.
struct TypeCase {
    const char* name;
    const char* type;
};

class MediaTypesFromGlobs : public ::testing::Test {
  protected:
    // Writes the text as given to a new file named globs2-1, globs2-2 and so on, so several
    // databases in one test never overwrite each other. The stream is a temporary, so it is
    // flushed and closed before the path is returned.
    std::filesystem::path globs(const std::string& lines) {
        auto path = dir / ("globs2-" + std::to_string(++files));
        std::ofstream(path) << lines;
        return path;
    }

    testing::TempDir dir;
    int files = 0;
};

TEST_F(MediaTypesFromGlobs, HighestWeightWinsThenTheFirstListed) {
    // For *.foo, weight 60 beats 40 even though it is listed later. For *.bar, three entries tie
    // at 50, and the first one listed in the first file wins over both the next line and the later
    // file. The comment line must be skipped.
    const auto first = globs("# comment\n"
                             "40:type/low:*.foo\n"
                             "60:type/high:*.foo\n"
                             "50:type/first:*.bar\n"
                             "50:type/second:*.bar\n");
    const auto second = globs("50:type/later-file:*.bar\n"
                              "50:type/baz:*.baz\n");
    for (const TypeCase& c : {TypeCase{"a.foo", "type/high"}, TypeCase{"a.bar", "type/first"},
                              TypeCase{"a.baz", "type/baz"}}) {
        EXPECT_EQ(MediaTypes::forName(c.name, {first, second}), c.type) << c.name;
    }
}

TEST_F(MediaTypesFromGlobs, CaseIsIgnoredUnlessTheGlobAsksForIt) {
    // As the freedesktop database lists C and C++ sources.
    const auto file = globs("50:text/x-c++src:*.C:cs\n"
                            "50:text/x-c++src:*.C\n"
                            "50:text/x-csrc:*.c:cs\n"
                            "50:text/x-csrc:*.c\n"
                            "50:type/exact:*.Qq:cs\n"
                            "50:type/any:*.foo\n");
    for (const TypeCase& c :
         {TypeCase{"main.c", "text/x-csrc"}, TypeCase{"main.C", "text/x-c++src"},
          TypeCase{"A.FOO", "type/any"}, TypeCase{"a.Foo", "type/any"},
          TypeCase{"x.Qq", "type/exact"}, TypeCase{"x.qq", "application/octet-stream"}}) {
        EXPECT_EQ(MediaTypes::forName(c.name, {file}), c.type) << c.name;
    }
}

TEST_F(MediaTypesFromGlobs, OnlyTheLastExtensionOfPlainDataCounts) {
    // Only globs made of a star, a dot and one plain extension count: *.tar.gz, *.[ch], the bare
    // name Makefile and the inode/directory entry are ignored. The garbage line is skipped without
    // losing the png line after it. a.tar.gz is typed by its last extension, gz, which this file
    // does not list, so it gets application/gzip like a.gz in the built-in table below. A dot in a
    // directory part or a trailing dot yields no extension.
    const auto file = globs("90:application/x-compressed-tar:*.tar.gz\n"
                            "90:text/x-chdr:*.[ch]\n"
                            "90:text/x-makefile:Makefile\n"
                            "90:inode/directory:*.dir\n"
                            "garbage line\n"
                            "50:image/png:*.png\n");
    for (const TypeCase& c :
         {TypeCase{"a.tar.gz", "application/gzip"}, TypeCase{"a.h", "application/octet-stream"},
          TypeCase{"Makefile", "application/octet-stream"},
          TypeCase{"x.dir", "application/octet-stream"},
          TypeCase{"folder.png/name", "application/octet-stream"},
          TypeCase{"name.", "application/octet-stream"}, TypeCase{"shot.png", "image/png"}}) {
        EXPECT_EQ(MediaTypes::forName(c.name, {file}), c.type) << c.name;
    }
}

// Every case passes a database path that does not exist, so the answers come from the built-in
// table; a.JPG shows that its lookup ignores case.
class MediaTypesWithoutDatabase : public ::testing::TestWithParam<TypeCase> {};

TEST_P(MediaTypesWithoutDatabase, FallBackToTheCommonTypes) {
    EXPECT_EQ(MediaTypes::forName(GetParam().name, {"/nonexistent/mime/globs2"}), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MediaTypesWithoutDatabase,
    ::testing::Values(TypeCase{"a.png", "image/png"}, TypeCase{"a.JPG", "image/jpeg"},
                      TypeCase{"a.gif", "image/gif"}, TypeCase{"a.webp", "image/webp"},
                      TypeCase{"a.heic", "image/heic"}, TypeCase{"a.mp4", "video/mp4"},
                      TypeCase{"a.mov", "video/quicktime"}, TypeCase{"a.mp3", "audio/mpeg"},
                      TypeCase{"a.wav", "audio/x-wav"}, TypeCase{"a.txt", "text/plain"},
                      TypeCase{"a.csv", "text/csv"}, TypeCase{"a.zip", "application/zip"},
                      TypeCase{"a.tar", "application/x-tar"}, TypeCase{"a.gz", "application/gzip"},
                      TypeCase{"a.pdf", "application/pdf"},
                      TypeCase{"a.qqq", "application/octet-stream"},
                      TypeCase{"noextension", "application/octet-stream"}));

class MediaTypesOfThisSystem : public ::testing::TestWithParam<TypeCase> {};

// Whether or not shared-mime-info is installed, the common types come out the same.
TEST_P(MediaTypesOfThisSystem, NameTheCommonTypes) {
    // Called without a list, so forName reads whatever databases it uses by default; the empty
    // name must still give application/octet-stream.
    EXPECT_EQ(MediaTypes::forName(GetParam().name), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Table, MediaTypesOfThisSystem,
                         ::testing::Values(TypeCase{"a.png", "image/png"},
                                           TypeCase{"Photo.JPEG", "image/jpeg"},
                                           TypeCase{"clip.mp4", "video/mp4"},
                                           TypeCase{"song.mp3", "audio/mpeg"},
                                           TypeCase{"notes.txt", "text/plain"},
                                           TypeCase{"bundle.zip", "application/zip"},
                                           TypeCase{"x.qqqqq", "application/octet-stream"},
                                           TypeCase{"", "application/octet-stream"}));

} // namespace
} // namespace pellix
