/*
 * Keeps the store's values in three places: plain values as members of one JSON object in the
 * defaults file, the upload history as a JSON array in the history file, and the key through the
 * KeyFile. Every accessor builds a fresh JsonStore over its path, so each read goes to the disk
 * and each write reads, changes and writes back through JsonStore::update. Every history change
 * takes the same path: decode the document and drop the entries gone at `now`, apply the change,
 * then encode at most historyLimit entries.
 */
#include "PellixKit/store/SettingsStore.hpp"

#include "PellixKit/base/Utf8.hpp"
#include "PellixKit/store/JsonStore.hpp"
#include "PellixKit/store/Settings.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

namespace pellix {

namespace {

using nlohmann::json;

// Local state never reports its failures: a value that cannot be stored is simply not kept.
template <typename Action> void absorbing(Action action) {
    try {
        action();
    } catch (const std::exception&) {
    }
}

// The member stored under `name` when it is of the kind `accepts` takes; nothing otherwise.
template <typename Accepts>
std::optional<json> storedValue(const JsonStore& defaults, const char* name, Accepts accepts) {
    // The whole defaults document is read on every lookup. A missing file, a document that is not
    // an object and a member of the wrong kind all give nullopt alike.
    const auto document = defaults.read();
    if (!document || !document->is_object()) {
        return std::nullopt;
    }
    const auto it = document->find(name);
    if (it == document->end() || !accepts(*it)) {
        return std::nullopt;
    }
    return *it;
}

// A stored boolean; false when absent or of another kind.
bool storedFlag(const JsonStore& defaults, const char* name) {
    const auto value = storedValue(defaults, name, [](const json& v) { return v.is_boolean(); });
    return value && value->get<bool>();
}

void store(const JsonStore& defaults, const char* name, json value) {
    absorbing([&] {
        defaults.update([&](std::optional<json> document) {
            // When the file is missing or holds something other than an object, the value is
            // written into a fresh object, so storing one value into a damaged file drops whatever
            // else it held.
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
            // fromJson gets a label naming the entry's index. A single entry it rejects by
            // throwing makes the whole history read as empty, not as the entries before it.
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
    // Both conditions bound the loop: with 3 entries all 3 are written, with 25 only indexes 0 to
    // 19.
    for (std::size_t i = 0; i < uploads.size() && i < SettingsStore::historyLimit; ++i) {
        array.push_back(uploads[i].toJson());
    }
    return array;
}

// Reads, changes and writes the history under the store's lock, so that two programs
// remembering at once both keep their entries.
template <typename Change> void changeHistory(const JsonStore& history, Date now, Change change) {
    absorbing([&] {
        history.update([&](const std::optional<json>& document) {
            // The decoded list is empty when the stored document is unreadable, so any change
            // rewrites the file from that empty list: a damaged history followed by remember of
            // one file leaves a history of one entry. Every change also removes gone entries from
            // the disk.
            return encodeHistory(change(decodeHistory(document, now)));
        });
    });
}

} // namespace

SettingsStore::SettingsStore(std::filesystem::path defaultsFile, std::filesystem::path historyFile,
                             KeyFile keyFile, Url host)
    : defaultsPath_(std::move(defaultsFile)), historyPath_(std::move(historyFile)),
      keyFile_(std::move(keyFile)), host_(std::move(host)) {}

SettingsStore SettingsStore::standard() {
    return SettingsStore(Settings::defaultsPath(), Settings::historyPath(), KeyFile::standard(),
                         Settings::host());
}

std::string SettingsStore::expiresIn() const {
    const auto value = storedValue(JsonStore(defaultsPath_), "expiresIn",
                                   [](const json& v) { return v.is_string(); });
    return value ? value->get<std::string>() : std::string();
}

void SettingsStore::setExpiresIn(const std::string& value) const {
    store(JsonStore(defaultsPath_), "expiresIn", value);
}

bool SettingsStore::askedAboutKey() const {
    return storedFlag(JsonStore(defaultsPath_), "askedAboutKey");
}

void SettingsStore::setAskedAboutKey(bool value) const {
    store(JsonStore(defaultsPath_), "askedAboutKey", value);
}

std::optional<double> SettingsStore::retention() const {
    const auto value = storedValue(JsonStore(defaultsPath_), "retentionSeconds",
                                   [](const json& v) { return v.is_number(); });
    // Any stored number counts: 3600 gives 3600 seconds, while 0, -5 or a string give nullopt.
    const double seconds = value ? value->get<double>() : 0;
    if (seconds > 0) {
        return seconds;
    }
    return std::nullopt;
}

void SettingsStore::setRetention(std::optional<double> seconds) const {
    // nullopt is stored as 0, which retention() reads back as nullopt, so clearing and reading
    // agree.
    store(JsonStore(defaultsPath_), "retentionSeconds", seconds.value_or(0));
}

std::optional<std::string> SettingsStore::key(LegacyKeyStore& legacy) const {
    if (auto stored = keyFile_.read()) {
        return stored;
    }
    // The legacy store is asked only when the key file yields nothing, so a key already in the key
    // file hides any legacy item.
    return migrateFromKeychain(legacy);
}

void SettingsStore::setKey(const std::optional<std::string>& key) const {
    absorbing([&] { keyFile_.write(key); });
}

std::optional<std::string> SettingsStore::migrateFromKeychain(LegacyKeyStore& legacy) const {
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
        // The key file is written before the legacy item is removed, and a failure here is not
        // absorbed, because it decides whether the removal may happen at all.
        keyFile_.write(key);
    } catch (const std::exception&) {
        // The item stays where it is, so the next read tries again.
        return std::nullopt;
    }
    // A failed removal does not undo the move; the key is still returned, and later reads find it
    // in the key file first.
    absorbing([&] { legacy.remove(); });
    return key;
}

std::vector<Upload> SettingsStore::history(Date now) const {
    // Reads without JsonStore::update, so pruned entries are only left out of the returned list
    // and stay on the disk until the next change.
    return decodeHistory(JsonStore(historyPath_).read(), now);
}

void SettingsStore::setHistory(const std::vector<Upload>& uploads) const {
    absorbing(
        [&] { JsonStore(historyPath_).update([&](auto) { return encodeHistory(uploads); }); });
}

void SettingsStore::remember(const std::vector<StoredFile>& files, Date now) const {
    // Retention is read once, outside the history update, and applied to every new entry.
    const std::optional<double> seconds = retention();
    changeHistory(JsonStore(historyPath_), now, [&](std::vector<Upload> old) {
        std::vector<Upload> combined;
        // New entries go first, then the old ones, which keeps the list newest first; with 3 new
        // files and 19 old entries, 22 are combined and encodeHistory keeps 20, dropping the 2
        // oldest.
        combined.reserve(files.size() + old.size());
        for (const StoredFile& file : files) {
            combined.push_back(Upload::make(file, now, seconds));
        }
        combined.insert(combined.end(), std::make_move_iterator(old.begin()),
                        std::make_move_iterator(old.end()));
        return combined;
    });
}

void SettingsStore::forget(const Upload& upload, Date now) const {
    changeHistory(JsonStore(historyPath_), now, [&](std::vector<Upload> old) {
        std::erase_if(old, [&](const Upload& entry) { return entry.url == upload.url; });
        return old;
    });
}

bool SettingsStore::declinedMoveToApplications() const {
    return storedFlag(JsonStore(defaultsPath_), "declinedMoveToApplications");
}

void SettingsStore::setDeclinedMoveToApplications(bool value) const {
    store(JsonStore(defaultsPath_), "declinedMoveToApplications", value);
}

std::string SettingsStore::skippedUpdate() const {
    const auto value = storedValue(JsonStore(defaultsPath_), "skippedUpdate",
                                   [](const json& v) { return v.is_string(); });
    return value ? value->get<std::string>() : std::string();
}

void SettingsStore::setSkippedUpdate(const std::string& value) const {
    store(JsonStore(defaultsPath_), "skippedUpdate", value);
}

} // namespace pellix
