#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pellix::testing {

// The built pellix-dava program, run as a child with exactly the given environment.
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
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Reads both outputs to their end and reaps the process.
    Result finish();

    // $PELLIX_BUILD_DIR/pellix-dava/pellix-dava, else found beside this test program.
    static std::filesystem::path program();

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

} // namespace pellix::testing
