#include "tests/pellix-dava/MultipartBody.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace pellix::testing {

std::vector<std::string> partNames(const std::string& body) {
    static const std::regex filename("filename=\"([^\"]*)\"\r\n");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), filename);
         it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

void expectOneTimeNamedPng(const std::string& body, const std::string& png) {
    const auto names = partNames(body);
    ASSERT_EQ(names.size(), 1U);
    EXPECT_TRUE(std::regex_match(names.front(), std::regex(R"(\d{4}-\d{2}-\d{2}-\d{6}\.png)")))
        << names.front();
    EXPECT_NE(body.find("Content-Type: image/png\r\n\r\n" + png + "\r\n--"), std::string::npos);
}

} // namespace pellix::testing
