/*
 * Builds a snapshot of the variables from the process's environ array and answers lookups from an
 * ordered map. The map's transparent comparator lets string_view names be looked up without
 * building a string. entries() turns the map back into NAME=value strings sorted by name.
 * findProgram searches PATH as this snapshot holds it, not as the live environment does.
 */
#include "PellixKit/base/Environment.hpp"

#include <unistd.h>

extern char** environ;

namespace pellix {

Environment Environment::current() {
    Environment environment;
    // An entry with no '=' is skipped. Only the first '=' splits, so A=b=c gives name A and value
    // b=c. If a name appears twice, emplace keeps the first entry.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string_view::npos) {
            environment.values_.emplace(std::string(text.substr(0, equals)),
                                        std::string(text.substr(equals + 1)));
        }
    }
    return environment;
}

std::optional<std::string> Environment::get(std::string_view name) const {
    const auto found = values_.find(name);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> Environment::nonEmpty(std::string_view name) const {
    auto value = get(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

void Environment::set(std::string name, std::string value) {
    values_.insert_or_assign(std::move(name), std::move(value));
}

void Environment::unset(std::string_view name) {
    if (const auto found = values_.find(name); found != values_.end()) {
        values_.erase(found);
    }
}

std::vector<std::string> Environment::entries() const {
    std::vector<std::string> result;
    result.reserve(values_.size());
    for (const auto& [name, value] : values_) {
        result.push_back(name + "=" + value);
    }
    return result;
}

std::optional<std::filesystem::path> Environment::findProgram(std::string_view name) const {
    // A name with a slash is a path and is not searched for, and an empty name never matches.
    if (name.empty() || name.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    // The default is used only when PATH is unset. A PATH set to empty gives one empty directory,
    // which is skipped, so nothing is found.
    const std::string search = get("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    std::string_view rest = search;
    while (true) {
        const auto colon = rest.find(':');
        const std::string_view directory = rest.substr(0, colon);
        if (!directory.empty() && directory.front() == '/') {
            std::filesystem::path candidate = std::filesystem::path(directory) / name;
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error) &&
                ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(colon + 1);
    }
}

} // namespace pellix
