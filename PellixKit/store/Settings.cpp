#include "PellixKit/store/Settings.hpp"

#include "PellixKit/store/JsonStore.hpp"
#include "PellixKit/store/KeyFile.hpp"
#include "PellixKit/base/UserDirs.hpp"
#include "PellixKit/base/Utf8.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#ifndef PELLIX_DEFAULT_HOST
#define PELLIX_DEFAULT_HOST "http://127.0.0.1:8790/"
#endif

namespace pellix::Settings {

InvalidHost::InvalidHost(const std::string& value)
    : std::runtime_error("PELLIX_HOST is not an http or https URL: " + value), value_(value) {}

Url hostFrom(const char* override) {
    const char* text = override != nullptr ? override : PELLIX_DEFAULT_HOST;
    const auto url = Url::parse(text);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) {
        throw InvalidHost(text);
    }
    return *url;
}

const Url& host() {
    // Read once: every caller in a process talks to the same service.
    static const Url value = hostFrom(std::getenv("PELLIX_HOST"));
    return value;
}

} // namespace pellix::Settings

namespace pellix::Settings {

namespace {

using nlohmann::json;

JsonStore defaults() {
    return JsonStore(defaultsPath());
}

JsonStore historyStore() {
    return JsonStore(historyPath());
}

// The member stored under `name` when it is of the kind `accepts` takes; nothing otherwise.
template <typename Accepts> std::optional<json> storedValue(const char* name, Accepts accepts) {
    const auto document = defaults().read();
    if (!document || !document->is_object()) {
        return std::nullopt;
    }
    const auto it = document->find(name);
    if (it == document->end() || !accepts(*it)) {
        return std::nullopt;
    }
    return *it;
}

// Local state never reports its failures: a value that cannot be stored is simply not kept.
template <typename Action> void absorbing(Action action) {
    try {
        action();
    } catch (const std::exception&) {
    }
}

void store(const char* name, json value) {
    absorbing([&] {
        defaults().update([&](std::optional<json> document) {
            json object = document && document->is_object() ? std::move(*document) : json::object();
            object[name] = std::move(value);
            return object;
        });
    });
}

// The entries of a stored document, without those gone at `now`; empty unless the whole
// document is an array of readable entries.
std::vector<Upload> decodeHistory(const std::optional<json>& document, Date now) {
    std::vector<Upload> uploads;
    if (!document || !document->is_array()) {
        return uploads;
    }
    try {
        for (std::size_t i = 0; i < document->size(); ++i) {
            Upload upload = Upload::fromJson((*document)[i], "history[" + std::to_string(i) + "]");
            if (!upload.gone(now)) {
                uploads.push_back(std::move(upload));
            }
        }
    } catch (const std::exception&) {
        return {};
    }
    return uploads;
}

json encodeHistory(const std::vector<Upload>& uploads) {
    json array = json::array();
    for (std::size_t i = 0; i < uploads.size() && i < historyLimit; ++i) {
        array.push_back(uploads[i].toJson());
    }
    return array;
}

// Reads, changes and writes the history under the store's lock, so that two programs
// remembering at once both keep their entries.
template <typename Change> void changeHistory(Date now, Change change) {
    absorbing([&] {
        historyStore().update([&](std::optional<json> document) {
            return encodeHistory(change(decodeHistory(document, now)));
        });
    });
}

} // namespace

std::filesystem::path defaultsPath() {
    return UserDirs::configHome() / "pellix" / "defaults.json";
}

std::filesystem::path historyPath() {
    return UserDirs::stateHome() / "pellix" / "history.json";
}

std::string expiresIn() {
    const auto value = storedValue("expiresIn", [](const json& v) { return v.is_string(); });
    return value ? value->get<std::string>() : std::string();
}

void setExpiresIn(const std::string& value) {
    store("expiresIn", value);
}

bool askedAboutKey() {
    const auto value = storedValue("askedAboutKey", [](const json& v) { return v.is_boolean(); });
    return value && value->get<bool>();
}

void setAskedAboutKey(bool value) {
    store("askedAboutKey", value);
}

std::optional<double> retention() {
    const auto value = storedValue("retentionSeconds", [](const json& v) { return v.is_number(); });
    const double seconds = value ? value->get<double>() : 0;
    if (seconds > 0) {
        return seconds;
    }
    return std::nullopt;
}

void setRetention(std::optional<double> seconds) {
    store("retentionSeconds", seconds.value_or(0));
}

std::optional<std::string> key(LegacyKeyStore& legacy) {
    if (auto stored = KeyFile::standard().read()) {
        return stored;
    }
    return migrateFromKeychain(legacy);
}

void setKey(const std::optional<std::string>& key) {
    absorbing([&] { KeyFile::standard().write(key); });
}

std::optional<std::string> migrateFromKeychain(LegacyKeyStore& legacy) {
    std::optional<Bytes> data;
    absorbing([&] { data = legacy.lookUp(); });
    if (!data || !Utf8::valid(*data)) {
        return std::nullopt;
    }
    // The key file keeps the key without surrounding white space; the key handed back is
    // the same text, so this read and every later one agree, and a blank item is no key.
    const std::string key(Utf8::trimmed(*data));
    if (key.empty()) {
        return std::nullopt;
    }
    try {
        KeyFile::standard().write(key);
    } catch (const std::exception&) {
        // The item stays where it is, so the next read tries again.
        return std::nullopt;
    }
    absorbing([&] { legacy.remove(); });
    return key;
}

std::vector<Upload> history(Date now) {
    return decodeHistory(historyStore().read(), now);
}

void setHistory(const std::vector<Upload>& uploads) {
    absorbing([&] { historyStore().update([&](auto) { return encodeHistory(uploads); }); });
}

void remember(const std::vector<StoredFile>& files, Date now) {
    const std::optional<double> seconds = retention();
    changeHistory(now, [&](std::vector<Upload> old) {
        std::vector<Upload> combined;
        combined.reserve(files.size() + old.size());
        for (const StoredFile& file : files) {
            combined.push_back(Upload::make(file, now, seconds));
        }
        combined.insert(combined.end(), std::make_move_iterator(old.begin()),
                        std::make_move_iterator(old.end()));
        return combined;
    });
}

void forget(const Upload& upload, Date now) {
    changeHistory(now, [&](std::vector<Upload> old) {
        std::erase_if(old, [&](const Upload& entry) { return entry.url == upload.url; });
        return old;
    });
}

} // namespace pellix::Settings
