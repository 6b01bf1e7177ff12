/*
 * Verifies a downloaded release with libsodium in a fixed order: the file's size against the feed,
 * its SHA-256 against the feed's hex checksum, then a detached signature over the whole file with
 * the given public key. Any failure throws UpdateError.
 */
#include "PellixDava/model/ReleaseCheck.hpp"

#include "PellixDava/model/UpdateError.hpp"
#include "PellixKit/base/MappedFile.hpp"

#include <sodium.h>

#include <array>
#include <string>
#include <vector>

namespace pellix::app::ReleaseCheck {

namespace {

// Decodes standard base64 (with padding); nothing unless it decodes to exactly `length` bytes.
std::vector<unsigned char> decoded(std::string_view base64, std::size_t length) {
    // sodium_base642bin fails when the text would decode to more than length bytes; got catches
    // shorter input, so both wrong lengths give an empty vector.
    std::vector<unsigned char> bytes(length);
    std::size_t got = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), base64.data(), base64.size(), nullptr, &got,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        got != length) {
        return {};
    }
    return bytes;
}

std::string hex(const unsigned char* bytes, std::size_t length) {
    // bin2hex needs room for two characters a byte plus a terminating NUL, which pop_back then
    // removes; its output is lowercase, so the feed's checksum must be too.
    std::string text(length * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, length);
    text.pop_back();
    return text;
}

} // namespace

void verify(const std::filesystem::path& file, const UpdateFeed& feed, std::string_view publicKey) {
    // sodium_init returns 1 when already initialised, so repeated calls pass; only a negative
    // result is failure.
    if (sodium_init() < 0) {
        throw UpdateError("The update could not be checked: the signature library did not "
                          "start.");
    }
    const auto key = decoded(publicKey, crypto_sign_PUBLICKEYBYTES);
    if (key.empty()) {
        throw UpdateError("This copy has no valid key to check updates with, so it installs "
                          "none.");
    }
    const auto mapped = MappedFile::open(file);
    if (!mapped) {
        throw UpdateError("The downloaded update could not be read.");
    }
    const std::string_view bytes = mapped->bytes();
    // Size comes first, so a wrong-length download is reported as such rather than as a checksum
    // mismatch.
    if (static_cast<std::int64_t>(bytes.size()) != feed.size) {
        throw UpdateError(
            "The downloaded update has the wrong size: " + std::to_string(bytes.size()) +
            " bytes instead of " + std::to_string(feed.size) + ".");
    }
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size());
    if (hex(digest.data(), digest.size()) != feed.sha256) {
        throw UpdateError("The downloaded update is damaged: its SHA-256 checksum does not "
                          "match.");
    }
    const auto signature = decoded(feed.signature, crypto_sign_BYTES);
    if (signature.empty() ||
        crypto_sign_verify_detached(signature.data(),
                                    reinterpret_cast<const unsigned char*>(bytes.data()),
                                    bytes.size(), key.data()) != 0) {
        throw UpdateError("The downloaded update is not signed by the makers of Pellix Dava.");
    }
}

} // namespace pellix::app::ReleaseCheck
