/*
 * Runs a program as a child process with exactly the given environment, stdin on /dev/null and
 * stdout and stderr on pipes. While the child runs, stdout can be read a line at a time through
 * line and listeningUrl; finish then drains both pipes to end of file and reaps the child. Bytes
 * that line read past a newline wait in pending_, and finish puts them at the front of the
 * collected stdout, so the two can be used in that order without losing output. If the object is
 * destroyed before finish, the destructor kills the child with SIGKILL and reaps it.
 */
#include "tests/pellix-dava/ToolProcess.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace pellix::testing {

// True only for a normal exit with exactly this code; death by a signal never counts.
bool ToolProcess::Result::exited(int code) const {
    return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == code;
}

// True only when the child died of this very signal, not when it exited with a code.
bool ToolProcess::Result::killedBy(int signal) const {
    return WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == signal;
}

// PELLIX_BUILD_DIR wins when set and non-empty. Otherwise the path is taken two directories above
// the running test binary, so a test at B/tests/x finds B/pellix-server/pellix-server. The
// fallback reads /proc/self/exe and so needs Linux.
std::filesystem::path ToolProcess::built(const std::filesystem::path& relative) {
    if (const char* build = std::getenv("PELLIX_BUILD_DIR"); build != nullptr && *build != '\0') {
        return std::filesystem::path(build) / relative;
    }
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / relative;
}

ToolProcess::ToolProcess(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment)
    : ToolProcess(program(), arguments, environment) {}

ToolProcess::ToolProcess(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
    int out[2];
    int err[2];
    // O_CLOEXEC keeps these pipe ends out of any other child spawned meanwhile, which would
    // otherwise hold a write end open and stop EOF from reaching finish. The child still gets 1
    // and 2, because dup2 clears the flag on the copies.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    ::posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const std::string path = program.string();
    // argv[0] is the program path. The strings are copied into vectors because posix_spawn takes
    // non-const char pointers, and they must live until the call returns.
    std::vector<std::string> texts{path};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    std::vector<char*> envp;
    for (auto& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    // posix_spawn returns its error number rather than setting errno. The path is used as given,
    // with no PATH search.
    const int failed =
        ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // The read ends are stored even when the spawn failed, so the destructor closes them; pid_ is
    // set to -1 so that nothing is killed.
    out_ = out[0];
    err_ = err[0];
    if (failed != 0) {
        pid_ = -1;
        throw std::system_error(failed, std::generic_category(), "spawn " + path);
    }
}

ToolProcess::~ToolProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {out_, err_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// The deadline is fixed on entry, so the total wait across all reads stays within patience. It
// returns nullopt on timeout, poll failure, EOF or a read error, and any partial line stays in
// pending_ for the next call or for finish.
std::optional<std::string> ToolProcess::line(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (pending_.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{out_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t got = ::read(out_, buffer, sizeof buffer);
        if (got <= 0) {
            return std::nullopt;
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
    const auto end = pending_.find('\n');
    std::string text = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return text;
}

std::string ToolProcess::listeningUrl(std::string* log) {
    constexpr std::string_view prefix = "listening on ";
    // Each line gets up to 10 seconds. The loop stops at the first line that fails to arrive.
    while (const auto text = line(std::chrono::seconds(10))) {
        if (log != nullptr) {
            *log += *text + "\n";
        }
        if (text->starts_with(prefix)) {
            // "listening on URL" or "listening on URL, public URL OTHER"
            return text->substr(prefix.size(), text->find(',') - prefix.size());
        }
    }
    // The empty result means the server closed stdout or stayed silent too long before announcing
    // itself.
    return {};
}

// Both pipes are polled with no timeout and read as soon as either is ready, so neither can fill
// up and stall the child. A pipe counts as closed on EOF or on a read error other than EINTR.
// waitpid runs only once both have closed.
ToolProcess::Result ToolProcess::finish() {
    Result result;
    result.out = std::move(pending_);
    pollfd entries[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    std::string* targets[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int index = 0; index < 2; ++index) {
            if (entries[index].fd < 0 || entries[index].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(entries[index].fd, buffer, sizeof buffer);
            if (got > 0) {
                targets[index]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // A negative fd makes poll skip this entry from now on.
                entries[index].fd = -1;
                --open;
            }
        }
    }
    ::waitpid(pid_, &result.waitStatus, 0);
    // Clearing pid_ keeps the destructor from killing or waiting for a process already reaped.
    pid_ = -1;
    return result;
}

} // namespace pellix::testing
