/*
 * Converts text to and from percent-encoding. encode escapes byte by byte, and decode rejects the
 * whole input at the first bad escape.
 */
#include "PellixKit/net/PercentEncoding.hpp"

namespace pellix::PercentEncoding {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::string encode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        // The byte is taken as unsigned so that bytes of 0x80 and above give nibbles 8 to 15. For
        // example, UTF-8 é, bytes C3 A9, becomes %C3%A9.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 15];
        }
    }
    return encoded;
}

std::optional<std::string> decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two more characters. A "%4" at the end of the text has i + 2 equal to
        // the size, so it fails.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // Either case of hex digit is accepted, so "%2f" and "%2F" both give '/'.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

} // namespace pellix::PercentEncoding
