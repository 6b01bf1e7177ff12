#include "PellixDava/platform/portable/Relaunch.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pellix::app::Relaunch {

namespace {

// In the forked child of a process that may have other threads: only calls that are safe
// after fork, up to exec.
[[noreturn]] void becomeTheShell(char* const* argv) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        ::sigaction(signal, &byDefault, nullptr);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    // The bus and display connections stay with this process, not with the next copy.
    ::close_range(3, ~0U, 0);
    ::execv(argv[0], argv);
    ::_exit(127);
}

} // namespace

std::vector<std::string> command(pid_t pid, const std::filesystem::path& executable) {
    return {"/bin/sh", "-c",
            // exec: no shell stays behind as the new copy's parent for as long as it runs.
            "while kill -0 " + std::to_string(pid) +
                " 2>/dev/null; do sleep 0.2; done; exec \"$1\"",
            "sh", executable.string()};
}

bool start(const std::filesystem::path& executable, pid_t waitFor) {
    const auto arguments = command(waitFor, executable);
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    // Forked twice, so that the shell belongs to no one here and leaves no zombie behind.
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        if (::setsid() < 0) {
            ::_exit(1);
        }
        const pid_t shell = ::fork();
        if (shell == 0) {
            becomeTheShell(argv.data());
        }
        ::_exit(shell < 0 ? 1 : 0);
    }
    int status = 0;
    pid_t waited = 0;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void now(const std::filesystem::path& executable, const std::function<void()>& quit) {
    start(executable, ::getpid());
    quit();
}

} // namespace pellix::app::Relaunch
