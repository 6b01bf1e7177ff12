/*
 * Reads file parts out of a recorded multipart body by plain text search. partNames finds each
 * filename header. fileParts uses those names, in order, to find each part's bytes between the
 * blank line after its headers and the next delimiter. expectOneTimeNamedPng checks a body that
 * holds a single image part.
 */
#include "tests/pellix-dava/MultipartBody.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace pellix::testing {

std::vector<std::string> partNames(const std::string& body) {
    // CRLF must follow the closing quote, so a filename followed by more parameters on the same
    // line is not matched.
    static const std::regex filename("filename=\"([^\"]*)\"\r\n");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), filename);
         it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

std::vector<FilePart> fileParts(const std::string& body) {
    // The first line is the delimiter; each part ends where the next one starts.
    const std::string delimiter = "\r\n" + body.substr(0, body.find("\r\n"));
    const auto names = partNames(body);
    std::vector<FilePart> parts;
    std::size_t at = 0;
    for (const auto& name : names) {
        // Searching from `at` matches repeated names to successive parts.
        at = body.find("filename=\"" + name + "\"\r\n", at);
        const auto start = body.find("\r\n\r\n", at);
        const auto end = start == std::string::npos ? start : body.find(delimiter, start);
        // A missing header end or delimiter stops parsing, and the parts found so far are
        // returned.
        if (end == std::string::npos) {
            break;
        }
        parts.push_back({name, body.substr(start + 4, end - start - 4)});
        at = end;
    }
    return parts;
}

void expectOneTimeNamedPng(const std::string& body, const std::string& png) {
    const auto names = partNames(body);
    ASSERT_EQ(names.size(), 1U);
    EXPECT_TRUE(std::regex_match(names.front(), std::regex(R"(\d{4}-\d{2}-\d{2}-\d{6}\.png)")))
        << names.front();
    // The PNG bytes must follow the part's Content-Type header directly and be followed by CRLF
    // and "--", which is where the delimiter starts.
    EXPECT_NE(body.find("Content-Type: image/png\r\n\r\n" + png + "\r\n--"), std::string::npos);
}

} // namespace pellix::testing
