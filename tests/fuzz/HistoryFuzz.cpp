// A history file of arbitrary bytes: reading gives entries or nothing, never a crash, and a
// history that reads is written back and read again unchanged.
#include "PellixKit/store/Settings.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path stateHome() {
    static const std::filesystem::path home = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pellix-fuzz-history-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        ::setenv("XDG_STATE_HOME", pattern.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
        std::atexit([] { std::filesystem::remove_all(home); });
        return std::filesystem::path(pattern);
    }();
    return home;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    stateHome();
    const auto path = pellix::Settings::historyPath();
    std::filesystem::create_directories(path.parent_path());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // A fixed "now" keeps the pruning the same from one run to the next.
    const pellix::Date now = std::chrono::sys_days{std::chrono::year{2025} / 1 / 1};
    const auto uploads = pellix::Settings::history(now);
    if (uploads.size() > 0) {
        pellix::Settings::setHistory(uploads);
        auto again = pellix::Settings::history(now);
        const std::size_t kept = std::min(uploads.size(), pellix::Settings::historyLimit);
        if (again.size() != kept || !std::equal(again.begin(), again.end(), uploads.begin())) {
            std::abort();
        }
    }
    return 0;
}
