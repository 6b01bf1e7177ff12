/*
 * Cleans an uploaded file's raw name down to a base name fit to store, and wraps a name in a
 * Content-Disposition value that carries both an ASCII fallback and the exact UTF-8 form.
 */
#include "pellix-server/FileNames.hpp"

#include "PellixKit/base/Utf8.hpp"
#include "PellixKit/net/PercentEncoding.hpp"

#include <cstdint>

namespace pellix::server::FileNames {

namespace {

// Drops C0 controls, DEL and the C1 controls, the bidirectional embeddings, overrides and
// isolates, the left-to-right and right-to-left marks, and the byte order mark.
bool unwanted(std::int32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0xFEFF;
}

} // namespace

std::optional<std::string> safeBaseName(std::string_view raw) {
    // Only the last component matters; both separators count, whatever the sender's system.
    const auto slash = raw.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        raw.remove_prefix(slash + 1);
    }
    std::string name;
    for (std::size_t at = 0; at < raw.size();) {
        std::size_t length = 0;
        const std::int32_t codePoint = Utf8::decode(raw, at, length);
        if (codePoint < 0) {
            name += '_';
            ++at;
            continue;
        }
        if (!unwanted(codePoint)) {
            // The cap is checked before appending, so a multi-byte character is never cut in half;
            // the first character that would pass 255 bytes ends the name.
            if (name.size() + length > 255) {
                break;
            }
            name.append(raw.substr(at, length));
        }
        at += length;
    }
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    // Only the ends are trimmed: "  a b  " keeps "a b", with its inner space.
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    if (name == "." || name == "..") {
        return std::nullopt;
    }
    return name;
}

std::string attachment(std::string_view name) {
    // A plain ASCII fallback for old clients, and the exact name in RFC 5987 form.
    std::string fallback;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Example: "é.txt" gives the fallback "__.txt", one underscore for each byte of the
        // two-byte character.
        fallback += (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') ? '_' : c;
    }
    return "attachment; filename=\"" + fallback + "\"; filename*=UTF-8''" +
           PercentEncoding::encode(name);
}

} // namespace pellix::server::FileNames
