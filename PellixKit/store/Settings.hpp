#pragma once

#include "PellixKit/net/Url.hpp"
#include "PellixKit/records/StoredFile.hpp"
#include "PellixKit/records/Upload.hpp"
#include "PellixKit/store/LegacyKeyStore.hpp"
#include "PellixKit/store/SettingsStore.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// What outlives a run, shared by both programs: plain values in
// $XDG_CONFIG_HOME/pellix/defaults.json, the history in $XDG_STATE_HOME/pellix/history.json,
// the key in the key file. Each function below works on the SettingsStore of the environment
// as it is at the call. Nothing but the host is held in memory; failures are absorbed.
namespace pellix::Settings {

// PELLIX_HOST holds something that is not an absolute http or https URL.
class InvalidHost : public std::runtime_error {
  public:
    explicit InvalidHost(const std::string& value);
    const std::string& value() const { return value_; }

  private:
    std::string value_;
};

// The service's base URL: $PELLIX_HOST when set and not blank (read once, white space
// around it dropped), else the build's constant. Throws InvalidHost when the variable holds
// something else than an http(s) URL.
const Url& host();
// The same rule for a given override value (nullptr: not set), for tests.
Url hostFrom(const char* override);

std::string expiresIn();
void setExpiresIn(const std::string& value);

bool askedAboutKey();
void setAskedAboutKey(bool value);

std::optional<double> retention();
void setRetention(std::optional<double> seconds);

// The key file's key, else a key moved over from the legacy store.
std::optional<std::string> key(LegacyKeyStore& legacy = LegacyKeyStore::none());
// Writes or removes the key file; failures are dropped.
void setKey(const std::optional<std::string>& key);

// The stored entries, newest first, without those gone at `now`; empty when unreadable.
std::vector<Upload> history(Date now = std::chrono::system_clock::now());
// Stores the first 20 entries.
void setHistory(const std::vector<Upload>& uploads);
// Puts entries for the files of one upload in front of the history, pruned and capped.
void remember(const std::vector<StoredFile>& files, Date now = std::chrono::system_clock::now());
// Removes every entry with the same URL.
void forget(const Upload& upload, Date now = std::chrono::system_clock::now());

// Moves a legacy key into the key file; nothing when there is none or the move fails.
std::optional<std::string> migrateFromKeychain(LegacyKeyStore& legacy);

std::filesystem::path defaultsPath();
std::filesystem::path historyPath();

inline constexpr std::size_t historyLimit = SettingsStore::historyLimit;

} // namespace pellix::Settings
