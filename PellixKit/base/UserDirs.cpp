/*
 * Resolves the user's home, config and state directories. Home is $HOME when set and not empty,
 * else the password database entry for the real user id. Each XDG variable is used when set and
 * not empty, else a fixed path below home.
 */
#include "PellixKit/base/UserDirs.hpp"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace pellix::UserDirs {

namespace {

std::filesystem::path fromPasswordDatabase() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r reports ERANGE when the buffer is too small. The buffer then doubles, for example
    // from 4096 to 8192, until the call stops failing that way or the buffer reaches 1 MiB.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return found->pw_dir;
    }
    // No home anywhere: the root directory keeps every path absolute rather than
    // scattering files below whatever the current directory happens to be.
    return "/";
}

std::filesystem::path fromEnvironment(const char* name, const char* fallbackBelowHome) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
        std::error_code error;
        // A relative value is made absolute against the current directory. If that fails, the
        // value is used as given.
        auto path = std::filesystem::absolute(value, error);
        return error ? std::filesystem::path(value) : path;
    }
    return home() / fallbackBelowHome;
}

} // namespace

std::filesystem::path home() {
    const char* value = std::getenv("HOME");
    if (value != nullptr && *value != '\0') {
        return value;
    }
    return fromPasswordDatabase();
}

std::filesystem::path configHome() {
    return fromEnvironment("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path stateHome() {
    return fromEnvironment("XDG_STATE_HOME", ".local/state");
}

} // namespace pellix::UserDirs
