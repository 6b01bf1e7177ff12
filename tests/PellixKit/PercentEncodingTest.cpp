#include "PellixKit/net/PercentEncoding.hpp"

#include <gtest/gtest.h>

namespace pellix {
namespace {

TEST(PercentEncoding, EncodesEveryByteButTheUnreservedOnes) {
    EXPECT_EQ(PercentEncoding::encode("a b/c%d~e.png"), "a%20b%2Fc%25d~e.png");
    EXPECT_EQ(PercentEncoding::encode("caf\xC3\xA9"), "caf%C3%A9");
}

TEST(PercentEncoding, DecodingUndoesEncodingForEveryByte) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte) {
        every += static_cast<char>(byte);
    }
    const std::string encoded = PercentEncoding::encode(every);
    // 66 bytes stay as they are, the other 190 become three characters each.
    EXPECT_EQ(encoded.size(), 66 + 190 * 3u);
    EXPECT_EQ(PercentEncoding::decode(encoded), every);
}

} // namespace
} // namespace pellix
