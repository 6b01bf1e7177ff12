#include "PellixKit/store/Settings.hpp"

#include "PellixKit/base/Ascii.hpp"
#include "PellixKit/base/UserDirs.hpp"
#include "PellixKit/store/KeyFile.hpp"

#include <cstdlib>

#ifndef PELLIX_DEFAULT_HOST
#define PELLIX_DEFAULT_HOST "http://127.0.0.1:8790/"
#endif

namespace pellix::Settings {

InvalidHost::InvalidHost(const std::string& value)
    : std::runtime_error("PELLIX_HOST is not an http or https URL: " + value), value_(value) {}

Url hostFrom(const char* override) {
    // White space around a pasted URL is no part of it, and a variable set to nothing
    // (PELLIX_HOST= in a script) means the build's own service.
    std::string_view text = override != nullptr ? Ascii::trimmed(override) : std::string_view();
    if (text.empty()) {
        text = PELLIX_DEFAULT_HOST;
    }
    const auto url = Url::parse(text);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) {
        throw InvalidHost(std::string(text));
    }
    return *url;
}

const Url& host() {
    // Read once: every caller in a process talks to the same service.
    static const Url value = hostFrom(std::getenv("PELLIX_HOST"));
    return value;
}

namespace {

// The build's own service. It stands in as the host of the store the functions below use:
// none of their values depends on the host, so an invalid PELLIX_HOST troubles host() alone.
const Url& builtInHost() {
    static const Url value = hostFrom(nullptr);
    return value;
}

SettingsStore current() {
    return SettingsStore(defaultsPath(), historyPath(), KeyFile::standard(), builtInHost());
}

} // namespace

std::filesystem::path defaultsPath() {
    return UserDirs::configHome() / "pellix" / "defaults.json";
}

std::filesystem::path historyPath() {
    return UserDirs::stateHome() / "pellix" / "history.json";
}

std::string expiresIn() {
    return current().expiresIn();
}

void setExpiresIn(const std::string& value) {
    current().setExpiresIn(value);
}

bool askedAboutKey() {
    return current().askedAboutKey();
}

void setAskedAboutKey(bool value) {
    current().setAskedAboutKey(value);
}

std::optional<double> retention() {
    return current().retention();
}

void setRetention(std::optional<double> seconds) {
    current().setRetention(seconds);
}

std::optional<std::string> key(LegacyKeyStore& legacy) {
    return current().key(legacy);
}

void setKey(const std::optional<std::string>& key) {
    current().setKey(key);
}

std::optional<std::string> migrateFromKeychain(LegacyKeyStore& legacy) {
    return current().migrateFromKeychain(legacy);
}

std::vector<Upload> history(Date now) {
    return current().history(now);
}

void setHistory(const std::vector<Upload>& uploads) {
    current().setHistory(uploads);
}

void remember(const std::vector<StoredFile>& files, Date now) {
    current().remember(files, now);
}

void forget(const Upload& upload, Date now) {
    current().forget(upload, now);
}

} // namespace pellix::Settings
