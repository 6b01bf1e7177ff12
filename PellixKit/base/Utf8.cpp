/*
 * Decodes UTF-8 one code point at a time, and builds validation, trimming of Unicode white space
 * at both ends, and replacement of control characters and bad bytes on top of decode. Each of the
 * other functions walks the text by the length decode reports. A negative result marks a byte that
 * does not start a well-formed sequence.
 */
#include "PellixKit/base/Utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace pellix::Utf8 {

// The caller must give at < text.size(). length is set only for a lead byte that could start a
// sequence, so after a -1 it may hold a stale or partial value.
std::int32_t decode(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::int32_t code = 0;
    std::int32_t least = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    // Lead bytes C0 and C1 are left out because any two-byte form from them is overlong. F5 and
    // above are left out because they would start values past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return -1;
    }
    if (at + length > text.size()) {
        return -1;
    }
    for (std::size_t i = at + 1; i < at + length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return -1;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Catches the overlong forms the lead-byte ranges still let through, values over U+10FFFF (F4
    // 90 ...) and surrogates. For example, E0 80 80 builds 0, below the 0x800 floor for three
    // bytes.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return -1;
    }
    return code;
}

namespace {

bool isWhiteSpace(std::int32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Where the character that ends at `end` begins (continuation bytes are 10xxxxxx).
std::size_t startBefore(std::string_view text, std::size_t end) {
    // The caller must pass end > 0. A run of continuation bytes that reaches the start of the text
    // yields 0.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    return start;
}

} // namespace

bool valid(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 0;
        if (decode(text, at, length) < 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        const std::int32_t c = decode(text, begin, length);
        if (c < 0 || !isWhiteSpace(c)) {
            break;
        }
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = startBefore(text, end);
        std::size_t length = 0;
        const std::int32_t c = decode(text, start, length);
        // If start + length misses end, the continuation bytes before end do not belong to the
        // sequence found, so trimming stops here rather than cut into malformed text.
        if (c < 0 || start + length != end || !isWhiteSpace(c)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool isControl(std::int32_t c) {
    return (c >= 0 && c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F);
}

std::string withControlsReplaced(std::string_view text) {
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 0;
        const std::int32_t c = decode(text, at, length);
        if (c < 0) {
            result += replacement;
            // Each bad byte gets one replacement. A cut-off E2 82 at the end gives two U+FFFD,
            // because 0x82 alone is no valid lead byte either.
            ++at;
        } else {
            result += isControl(c) ? replacement : text.substr(at, length);
            at += length;
        }
    }
    return result;
}

} // namespace pellix::Utf8
