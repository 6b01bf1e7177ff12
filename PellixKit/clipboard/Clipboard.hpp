#pragma once

#include "PellixKit/base/Bytes.hpp"
#include "PellixKit/clipboard/Pasteboard.hpp"
#include "PellixKit/clipboard/Payload.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::Clipboard {

// The contents of a regular file as large as it is now, mapped rather than read, named by its
// last path component; nothing when it cannot be read (missing, no permission) or is no
// regular file (a directory, FIFO, socket or device).
std::optional<Payload> payload(const std::filesystem::path& path);
// The same for a URL: only file:// URLs (no host, or localhost) are read.
std::optional<Payload> payload(std::string_view url);

// The copied files that can be read, in clipboard order.
std::vector<Payload> files(Pasteboard& pasteboard);
// A copied image as PNG ("image/png" as is, else "image/tiff" converted), named by `now`.
std::optional<Payload> image(Pasteboard& pasteboard, Date now = std::chrono::system_clock::now());
// The copied files, or else the copied image, or nothing.
std::vector<Payload> anything(Pasteboard& pasteboard, Date now = std::chrono::system_clock::now());
// Replace the clipboard's contents with `text`.
void put(std::string_view text, Pasteboard& pasteboard);

// "YYYY-MM-DD-HHMMSS." + extension, in local time.
std::string name(std::string_view extension, Date at);

// The local path of a file:// URL, percent-decoded; nothing for any other URL.
std::optional<std::filesystem::path> pathOfFileUrl(std::string_view url);

} // namespace pellix::Clipboard
