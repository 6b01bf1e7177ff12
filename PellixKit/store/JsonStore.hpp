#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>

namespace pellix {

// One JSON document in a file of its own (mode 0600, directory 0700), shared by every
// process of the user. Reads never write; every change holds an exclusive lock on a lock
// file beside the data file and replaces the file atomically.
class JsonStore {
  public:
    explicit JsonStore(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    // The document, or nothing when the file is missing, unreadable or not JSON.
    std::optional<nlohmann::json> read() const;

    // Under the lock: read the document (nothing when missing or corrupt), let `change` make
    // the new one, write it. Throws std::system_error when the store cannot be written.
    void update(const std::function<nlohmann::json(std::optional<nlohmann::json>)>& change) const;

  private:
    std::filesystem::path path_;
};

} // namespace pellix
