#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellix {

// A snapshot of environment variables. The programs read their variables from here, and the
// helper programs they start get exactly these, so tests can hand in their own.
class Environment {
  public:
    Environment() = default;
    Environment(std::initializer_list<std::pair<const std::string, std::string>> values)
        : values_(values) {}

    // The variables of this process, as they are now.
    static Environment current();

    // The value, or nothing when the variable is not set.
    std::optional<std::string> get(std::string_view name) const;
    // The value when it is set and not empty.
    std::optional<std::string> nonEmpty(std::string_view name) const;
    void set(std::string name, std::string value);
    void unset(std::string_view name);

    // "NAME=value" for every variable, as a child process takes them.
    std::vector<std::string> entries() const;

    // The first executable file of that name in the directories of PATH (the system's
    // default search path when PATH is unset). Empty and relative entries are skipped so
    // that nothing is started from the current directory.
    std::optional<std::filesystem::path> findProgram(std::string_view name) const;

  private:
    std::map<std::string, std::string, std::less<>> values_;
};

} // namespace pellix
