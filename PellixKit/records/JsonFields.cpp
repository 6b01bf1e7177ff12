/*
 * Checks the members of one JSON object and turns each into a typed value, or into a RecordError
 * naming the member and its place. Every typed getter goes through required, where absent and null
 * both fail, or through find, where absent and null both mean no value. It then checks the kind
 * and hands any problem to fail, which builds the sentence and throws.
 */
#include "PellixKit/records/JsonFields.hpp"

#include "PellixKit/base/Utf8.hpp"
#include "PellixKit/records/IsoDate.hpp"
#include "PellixKit/records/RecordError.hpp"

#include <limits>

namespace pellix {

namespace {

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

// Only a reference to `json` is kept, so the object must outlive this reader and any array it
// returns. An empty `where` stands for the top-level answer.
JsonFields::JsonFields(const nlohmann::json& json, std::string where)
    : json_(json), where_(std::move(where)) {
    if (!json_.is_object()) {
        throw RecordError(where_.empty() ? "the answer is not a JSON object"
                                         : where_ + " is not a JSON object");
    }
}

void JsonFields::fail(const char* name, const std::string& problem) const {
    // A missing member puts the place last ("size_bytes" is missing in files[1]). Every other
    // problem comes after the place ("size_bytes" in files[1] is not ...).
    if (problem == "is missing") {
        throw RecordError(quoted(name) + " is missing" + (where_.empty() ? "" : " in " + where_));
    }
    // The problem quotes the service's value, which is shown to the user.
    throw RecordError(quoted(name) + (where_.empty() ? "" : " in " + where_) + " " +
                      Utf8::withControlsReplaced(problem));
}

const nlohmann::json* JsonFields::find(const char* name) const {
    const auto it = json_.find(name);
    if (it == json_.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

// Missing and null are told apart here. fail never returns, so the dereference is reached only for
// a present, non-null member.
const nlohmann::json& JsonFields::required(const char* name) const {
    const auto it = json_.find(name);
    if (it == json_.end()) {
        fail(name, "is missing");
    }
    if (it->is_null()) {
        fail(name, "is null");
    }
    return *it;
}

namespace {

// Unsigned JSON numbers also count as integers, so they are taken only up to the int64 maximum.
// Floating values such as 3.0, and every other kind, give nothing.
std::optional<std::int64_t> asInteger(const nlohmann::json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(u);
        }
    }
    return std::nullopt;
}

} // namespace

std::int64_t JsonFields::integer(const char* name) const {
    const auto value = asInteger(required(name));
    if (!value) {
        fail(name, "is not a whole number of 64 bits: " + required(name).dump());
    }
    return *value;
}

std::optional<std::int64_t> JsonFields::optionalInteger(const char* name) const {
    const nlohmann::json* member = find(name);
    if (member == nullptr) {
        return std::nullopt;
    }
    const auto value = asInteger(*member);
    if (!value) {
        fail(name, "is not a whole number of 64 bits: " + member->dump());
    }
    return value;
}

std::string JsonFields::text(const char* name) const {
    const nlohmann::json& value = required(name);
    if (!value.is_string()) {
        fail(name, "is not a text: " + value.dump());
    }
    // Texts reach terminals, the history and the clipboard: nothing in them may steer a
    // terminal or break a line.
    return Utf8::withControlsReplaced(value.get_ref<const std::string&>());
}

Url JsonFields::url(const char* name) const {
    const nlohmann::json& value = required(name);
    if (!value.is_string()) {
        fail(name, "is not a URL: " + value.dump());
    }
    // A string that Url::parse refuses gets the same message as a value that is not a string.
    auto url = Url::parse(value.get_ref<const std::string&>());
    if (!url) {
        fail(name, "is not a URL: " + value.dump());
    }
    return *url;
}

std::optional<Date> JsonFields::optionalDate(const char* name) const {
    const nlohmann::json* member = find(name);
    if (member == nullptr) {
        return std::nullopt;
    }
    if (member->is_string()) {
        if (auto date = IsoDate::parse(member->get_ref<const std::string&>())) {
            return date;
        }
    }
    fail(name, "is not a date with whole seconds: " + member->dump());
}

Date JsonFields::date(const char* name) const {
    // required runs first so that an absent or null member reports that, and optionalDate then
    // cannot return nothing.
    required(name);
    return *optionalDate(name);
}

const nlohmann::json& JsonFields::array(const char* name) const {
    const nlohmann::json& value = required(name);
    if (!value.is_array()) {
        fail(name, "is not a list: " + value.dump());
    }
    return value;
}

} // namespace pellix
