/*
 * Builds random base62 text by rejection sampling over bytes from OpenSSL's RAND_bytes, drawn 64
 * at a time until enough are accepted.
 */
#include "pellix-server/RandomText.hpp"

#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace pellix::server::RandomText {

std::string base62(std::size_t length) {
    static constexpr std::string_view alphabet =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string text;
    text.reserve(length);
    std::array<unsigned char, 64> pool{};
    while (text.size() < length) {
        // A failed draw throws. Each 64-byte draw keeps on average 62 bytes, so a 32-character key
        // rarely needs a second.
        if (RAND_bytes(pool.data(), static_cast<int>(pool.size())) != 1) {
            throw std::runtime_error("The system's random generator failed.");
        }
        for (const unsigned char byte : pool) {
            // 248 is the largest multiple of 62 below 256: rejecting the rest keeps it uniform.
            if (byte < 248 && text.size() < length) {
                text += alphabet[byte % 62];
            }
        }
    }
    return text;
}

} // namespace pellix::server::RandomText
