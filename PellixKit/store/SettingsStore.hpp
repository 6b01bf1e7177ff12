#pragma once

#include "PellixKit/base/Bytes.hpp"
#include "PellixKit/net/Url.hpp"
#include "PellixKit/records/StoredFile.hpp"
#include "PellixKit/records/Upload.hpp"
#include "PellixKit/store/KeyFile.hpp"
#include "PellixKit/store/LegacyKeyStore.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellix {

// What outlives a run, kept in the places it is given: the plain values in one JSON file,
// the history in another, the key in its key file. A plain value of those places and the
// service's host; every read goes to the disk, and failures are absorbed, never reported.
class SettingsStore {
  public:
    SettingsStore(std::filesystem::path defaultsFile, std::filesystem::path historyFile,
                  KeyFile keyFile, Url host);

    // The user's own store: the XDG paths as the environment gives them now, and
    // Settings::host() (which throws Settings::InvalidHost for an invalid PELLIX_HOST).
    static SettingsStore standard();

    static constexpr std::size_t historyLimit = 20;

    const Url& host() const { return host_; }
    const KeyFile& keyFile() const { return keyFile_; }
    const std::filesystem::path& defaultsPath() const { return defaultsPath_; }
    const std::filesystem::path& historyPath() const { return historyPath_; }

    std::string expiresIn() const;
    void setExpiresIn(const std::string& value) const;

    bool askedAboutKey() const;
    void setAskedAboutKey(bool value) const;

    // Absent when nothing, zero or less is stored.
    std::optional<double> retention() const;
    void setRetention(std::optional<double> seconds) const;

    // The key file's key, else a key moved over from the legacy store.
    std::optional<std::string> key(LegacyKeyStore& legacy = LegacyKeyStore::none()) const;
    // Writes or removes the key file; failures are dropped.
    void setKey(const std::optional<std::string>& key) const;

    // The stored entries, newest first, without those gone at `now`; empty when unreadable.
    std::vector<Upload> history(Date now = std::chrono::system_clock::now()) const;
    // Stores the first historyLimit entries.
    void setHistory(const std::vector<Upload>& uploads) const;
    // Puts entries for the files of one upload in front of the history, pruned and capped.
    void remember(const std::vector<StoredFile>& files,
                  Date now = std::chrono::system_clock::now()) const;
    // Removes every entry with the same URL.
    void forget(const Upload& upload, Date now = std::chrono::system_clock::now()) const;

    // Moves a legacy key into the key file; nothing when there is none or the move fails.
    std::optional<std::string> migrateFromKeychain(LegacyKeyStore& legacy) const;

    bool operator==(const SettingsStore&) const = default;

    // The user declined, for good, to move the application into ~/Applications.
    bool declinedMoveToApplications() const;
    void setDeclinedMoveToApplications(bool value) const;

    // The update the user chose to skip, as "version (build)"; empty when none.
    std::string skippedUpdate() const;
    void setSkippedUpdate(const std::string& value) const;

  private:
    std::filesystem::path defaultsPath_;
    std::filesystem::path historyPath_;
    KeyFile keyFile_;
    Url host_;
};

} // namespace pellix
