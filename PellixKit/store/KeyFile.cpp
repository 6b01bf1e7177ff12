/*
 * Reads and writes the API key as UTF-8 text in a file named "key". Surrounding white space is
 * trimmed both ways, and a blank or absent key is treated as no file at all.
 */
#include "PellixKit/store/KeyFile.hpp"

#include "PellixKit/store/AtomicFile.hpp"
#include "PellixKit/base/UserDirs.hpp"
#include "PellixKit/base/Utf8.hpp"

#include "PellixKit/store/WholeFile.hpp"

#include <system_error>

namespace pellix {

namespace fs = std::filesystem;

KeyFile::KeyFile(const fs::path& directory) : url_(directory / "key") {}

KeyFile KeyFile::standard() {
    return KeyFile(UserDirs::configHome() / "pellix");
}

std::optional<std::string> KeyFile::read() const {
    const auto bytes = WholeFile::read(url_);
    // The trim removes the newline that write appends. Bytes that are not UTF-8 read as no key.
    if (!bytes || !Utf8::valid(*bytes)) {
        return std::nullopt;
    }
    const std::string_view key = Utf8::trimmed(*bytes);
    if (key.empty()) {
        return std::nullopt;
    }
    return std::string(key);
}

void KeyFile::write(const std::optional<std::string>& key) const {
    const std::string text = key.value_or(std::string());
    // Stored bytes that are not UTF-8 would read back as no key at all: refuse them.
    if (!Utf8::valid(text)) {
        throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence),
                                "The key is not UTF-8 text");
    }
    const std::string_view stripped = Utf8::trimmed(text);
    if (stripped.empty()) {
        // symlink_status makes a dangling symbolic link count as present, so it is removed too.
        // When there is no file, there is nothing to do.
        if (fs::exists(fs::symlink_status(url_))) {
            fs::remove(url_);
        }
        return;
    }
    const fs::path directory = url_.parent_path();
    fs::create_directories(directory);
    fs::permissions(directory, fs::perms::owner_all);
    AtomicFile::write(url_, std::string(stripped) + "\n", 0600);
    fs::permissions(url_, fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace pellix
