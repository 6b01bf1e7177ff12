#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Starting a new copy of the application once this one has ended, as after a move or an
// update: a small shell outlives this process, waits for its identifier to go, then runs the
// new copy's executable.
namespace pellix::app::Relaunch {

// The shell and its arguments that wait for process `pid` to end and then start `executable`
// (as $1, so that any path stays one argument).
std::vector<std::string> command(pid_t pid, const std::filesystem::path& executable);

// Starts command(waitFor, executable) detached: in a session of its own, with its standard
// streams on /dev/null and nothing else inherited, never waited for. False when it could not
// be started.
bool start(const std::filesystem::path& executable, pid_t waitFor);

// Starts `executable` once this process has ended, then calls `quit`. A shell that cannot be
// started is dropped: the application quits anyway, and the user starts the new copy.
void now(const std::filesystem::path& executable, const std::function<void()>& quit);

} // namespace pellix::app::Relaunch
