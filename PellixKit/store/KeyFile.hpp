#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pellix {

// Where the API key lives (pellix/key under the configuration root), and reading and writing it.
class KeyFile {
  public:
    explicit KeyFile(const std::filesystem::path& directory);

    // $XDG_CONFIG_HOME/pellix/key when that is set and not empty, else ~/.config/pellix/key.
    // The environment is read at every call.
    static KeyFile standard();

    const std::filesystem::path& url() const { return url_; }

    // The key without surrounding white space, or nothing (no file, unreadable, not UTF-8, blank).
    std::optional<std::string> read() const;
    // Stores the stripped key (directory 0700, file 0600, atomically), or removes the file
    // when the key is absent or blank. Throws std::filesystem::filesystem_error /
    // std::system_error.
    void write(const std::optional<std::string>& key) const;

    bool operator==(const KeyFile&) const = default;

  private:
    std::filesystem::path url_;
};

} // namespace pellix
