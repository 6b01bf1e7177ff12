#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pellix::testing {

// A built program of this project (pellix-dava unless told otherwise), run as a child with
// exactly the given environment.
class ToolProcess {
  public:
    struct Result {
        // As waitpid reports it.
        int waitStatus = 0;
        std::string out;
        std::string err;

        bool exited(int code) const;
        bool killedBy(int signal) const;
    };

    ToolProcess(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment);
    ToolProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment);
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The next line of standard output, without its newline; nothing when none comes within
    // `patience` or the output ends.
    std::optional<std::string> line(std::chrono::milliseconds patience);
    // The URL of a pellix-server child's "listening on URL" line, every line up to it added
    // to `log` when given; empty when the line does not come.
    std::string listeningUrl(std::string* log = nullptr);
    // Reads both outputs to their end and reaps the process.
    Result finish();

    // `relative` below $PELLIX_BUILD_DIR, else below the build directory this test program
    // lies in.
    static std::filesystem::path built(const std::filesystem::path& relative);
    static std::filesystem::path program() { return built("pellix-dava/pellix-dava"); }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string pending_;
};

} // namespace pellix::testing
