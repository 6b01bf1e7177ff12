/*
 * Tests the incremental multipart/form-data reader through a handler that records each part it
 * reports. The parse helper feeds a body in fixed-size chunks and then calls finish. The same
 * parts must come out whatever the chunk size. The cases cover chunking, the forms a filename can
 * take, malformed bodies that must throw MultipartError, a cap on the part count, preamble and
 * epilogue, and pulling the boundary out of a Content-Type value.
 */
#include "pellix-server/MultipartReader.hpp"
#include "tests/pellix-server/RunningServer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellix::server {
namespace {

using testing::filePart;
using testing::multipartBody;

// Records the reader's callbacks in order, so a test can compare heads, bodies and whether each
// part was closed. partData and endPart write to parts.back(), so they rely on beginPart having
// come first.
struct Collected : MultipartReader::Handler {
    struct Part {
        PartHead head;
        std::string body;
        bool ended = false;
    };
    std::vector<Part> parts;
    // A new Part starts with an empty body, which partData then grows over as many calls as the
    // chunking needs.
    void beginPart(const PartHead& head) override { parts.push_back({head, {}, false}); }
    void partData(std::string_view bytes) override { parts.back().body.append(bytes); }
    void endPart() override { parts.back().ended = true; }
};

// Feeds the body in pieces of `step` bytes; 0 feeds it whole.
Collected parse(const std::string& body, std::size_t step, const std::string& boundary = "B0und") {
    Collected collected;
    MultipartReader reader(boundary, collected);
    if (step == 0) {
        reader.feed(body);
    } else {
        // The last chunk may be shorter than step because substr clamps at the end of the body.
        // With step 1, every delimiter is split across calls.
        for (std::size_t at = 0; at < body.size(); at += step) {
            reader.feed(std::string_view(body).substr(at, step));
        }
    }
    // A body that simply stops cannot be told apart from one with more bytes still to come until
    // finish is called. The truncation cases below depend on this call.
    reader.finish();
    return collected;
}

TEST(MultipartReader, PartsComeOutWholeWhateverTheChunking) {
    // Bodies that look like delimiters without being one must pass through untouched.
    const std::string tricky = "line\r\n--B0un\r\n--B0unX\r\n\r\n--";
    // The length argument keeps the leading NUL byte, which a plain string literal would end the
    // string at.
    const std::string binary("\0\r\n\xff-", 5);
    const std::string body = multipartBody(
        {filePart("a.png", tricky), filePart("b.bin", binary), filePart("e", "")}, "B0und");
    // Step 0 feeds the body whole. Steps 2, 3, 7 and 64 split the delimiters and the CRLFs at
    // different offsets.
    for (const std::size_t step : {0, 1, 2, 3, 7, 64}) {
        SCOPED_TRACE(step);
        const Collected collected = parse(body, step);
        ASSERT_EQ(collected.parts.size(), 3u);
        EXPECT_EQ(collected.parts[0].head.field, "file");
        EXPECT_EQ(collected.parts[0].head.fileName, "a.png");
        // The content type comes from the Content-Type line that filePart writes into each head.
        EXPECT_EQ(collected.parts[0].head.contentType, "application/octet-stream");
        EXPECT_EQ(collected.parts[0].body, tricky);
        EXPECT_EQ(collected.parts[1].body, binary);
        // An empty part still gets beginPart and endPart, with no data in between.
        EXPECT_EQ(collected.parts[2].body, "");
        EXPECT_TRUE(collected.parts[2].ended);
    }
}

TEST(MultipartReader, ReadsFileNamesInTheirForms) {
    // A missing filename must come out as nullopt, not as an empty string.
    const struct {
        std::string disposition;
        std::optional<std::string> fileName;
    } cases[] = {
        {"form-data; name=\"file\"; filename=\"a b;c.txt\"", "a b;c.txt"},
        {"form-data; name=file; filename=plain.txt", "plain.txt"},
        {"form-data; name=\"file\"; filename=\"q\\\"uote.txt\"", "q\"uote.txt"},
        {"form-data; name=\"file\"; filename=\"C:\\dir\\x.txt\"", "C:\\dir\\x.txt"},
        {"form-data; name=\"file\"; filename=\"fallback.txt\"; filename*=UTF-8''caf%C3%A9.txt",
         "caf\xC3\xA9.txt"},
        {"FORM-DATA; NAME=\"file\"; FILENAME=\"upper.txt\"", "upper.txt"},
        {"form-data; name=\"file\"", std::nullopt},
    };
    // filename* wins over filename. Parameter names and the disposition type match in any case.
    // Inside quotes a backslash escapes only the next character, so Windows paths keep their
    // backslashes except where one precedes a quote.
    for (const auto& example : cases) {
        SCOPED_TRACE(example.disposition);
        const auto collected = parse(
            multipartBody({{"Content-Disposition: " + example.disposition, "x"}}, "B0und"), 0);
        ASSERT_EQ(collected.parts.size(), 1u);
        EXPECT_EQ(collected.parts[0].head.fileName, example.fileName);
    }
}

TEST(MultipartReader, RefusesMalformedBodies) {
    // Dropping the last 9 characters of this body leaves it ending in "hello\r\n--". Dropping the
    // first 9 removes the opening "--B0und\r\n", which the stray-text case then replaces.
    const std::string good = multipartBody({filePart("a.txt", "hello")}, "B0und");
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"wrong boundary", multipartBody({filePart("a.txt", "x")}, "Other")},
        {"no closing delimiter", good.substr(0, good.size() - 9)},
        {"cut off mid-part", good.substr(0, good.find("hello") + 2)},
        {"cut off in the head", good.substr(0, 30)},
        {"empty", ""},
        {"no Content-Disposition", "--B0und\r\nContent-Type: text/plain\r\n\r\nx\r\n--B0und--\r\n"},
        {"header line without colon", "--B0und\r\nnonsense\r\n\r\nx\r\n--B0und--\r\n"},
        {"not form-data", "--B0und\r\nContent-Disposition: attachment; name=\"file\"\r\n\r\nx\r\n"
                          "--B0und--\r\n"},
        {"unclosed quote", "--B0und\r\nContent-Disposition: form-data; name=\"file\"; "
                           "filename=\"a\r\n\r\nx\r\n--B0und--\r\n"},
        {"stray text after a boundary", "--B0undgarbage\r\n" + good.substr(9)},
        {"huge header", "--B0und\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                            std::string(20000, 'a') + "\"\r\n\r\nx\r\n--B0und--\r\n"},
        {"long preamble", std::string(5000, 'p') + good},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.what);
        // Step 5 checks that each refusal still happens when the bad bytes arrive split across
        // calls.
        for (const std::size_t step : {0, 5}) {
            EXPECT_THROW(parse(example.body, step), MultipartError);
        }
    }
}

TEST(MultipartReader, BoundsThePartCount) {
    std::vector<testing::RawPart> parts(3, filePart("a", "x"));
    Collected collected;
    // The three parts exceed the limit passed here. The reader must refuse during feed, before
    // finish is ever called.
    MultipartReader reader("B0und", collected, {8192, 2, 1024});
    EXPECT_THROW(reader.feed(multipartBody(parts, "B0und")), MultipartError);
}

TEST(MultipartReader, IgnoresPreambleAndEpilogue) {
    const std::string body =
        "preamble\r\n" + multipartBody({filePart("a", "x")}, "B0und") + "epilogue that is ignored";
    const auto collected = parse(body, 3);
    ASSERT_EQ(collected.parts.size(), 1u);
    EXPECT_EQ(collected.parts[0].body, "x");
}

TEST(MultipartReader, FindsTheBoundaryOfAContentType) {
    // The media type matches in any case and a quoted value loses its quotes. An empty value, or
    // one of 71 characters (past the 70 that RFC 2046 allows), gives nullopt, as does a type that
    // is not multipart/form-data.
    EXPECT_EQ(MultipartReader::boundaryOf("multipart/form-data; boundary=abc"), "abc");
    EXPECT_EQ(MultipartReader::boundaryOf("Multipart/Form-Data; charset=x; boundary=\"a b\""),
              "a b");
    EXPECT_EQ(MultipartReader::boundaryOf("multipart/form-data"), std::nullopt);
    EXPECT_EQ(MultipartReader::boundaryOf("multipart/form-data; boundary="), std::nullopt);
    EXPECT_EQ(MultipartReader::boundaryOf("multipart/form-data; boundary=" + std::string(71, 'a')),
              std::nullopt);
    EXPECT_EQ(MultipartReader::boundaryOf("application/json; boundary=abc"), std::nullopt);
    EXPECT_EQ(MultipartReader::boundaryOf(""), std::nullopt);
}

} // namespace
} // namespace pellix::server
