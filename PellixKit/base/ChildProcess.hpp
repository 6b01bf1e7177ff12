#pragma once

#include "PellixKit/base/Bytes.hpp"
#include "PellixKit/base/Environment.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellix {

// A helper program run without a shell, fed and read through pipes, never waited for
// longer than a bound: a clipboard owner that does not answer must not hang the caller.
// The child starts with no signal blocked and only descriptors 0, 1 and 2 open; what it
// writes to standard error is discarded.
class ChildProcess {
  public:
    // What a reading child gave: its output when it exited with status 0, and whether it
    // stayed silent past the patience (as a clipboard owner that does not answer does).
    struct Output {
        std::optional<Bytes> bytes;
        bool silent = false;
    };

    // Runs `program` with `arguments` (without the program name) and returns its standard
    // output when it exits with status 0. Nothing when it cannot be started, fails, or
    // stays silent for longer than `patience`; it is then killed.
    static std::optional<Bytes> read(const std::filesystem::path& program,
                                     const std::vector<std::string>& arguments,
                                     const Environment& environment,
                                     std::chrono::milliseconds patience);
    // read(), telling a child that failed from one that did not answer.
    static Output capture(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, const Environment& environment,
                          std::chrono::milliseconds patience);

    // Runs `program` with `input` on its standard input and waits for it to exit, at most
    // `patience` at every step. Programs that keep serving the clipboard fork into the
    // background after reading their input; only the process started here is waited for,
    // in a process group of its own, so it outlives us. True when it exited with status 0.
    static bool write(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments, const Environment& environment,
                      std::string_view input, std::chrono::milliseconds patience);
};

} // namespace pellix
