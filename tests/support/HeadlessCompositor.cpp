/*
 * Starts a headless sway compositor for one test and waits until clients can connect. The
 * constructor checks that the needed programs are on PATH and, under root, hands the runtime
 * directory to the unprivileged user. Only then does start spawn sway with a fixed environment,
 * wrapped in setpriv as root. waitForSockets then watches the runtime directory until both the
 * Wayland and IPC sockets exist, and sets display_. The destructor stops the process with SIGTERM,
 * sends SIGKILL after a timeout, and reaps it. pidfds and inotify let each wait block in poll
 * rather than sleep in a loop.
 */
#include "tests/support/HeadlessCompositor.hpp"

#include "PellixKit/base/FileDescriptor.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <regex>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pellix::testing {

namespace {

using namespace std::chrono_literals;

// Looked up with getpwnam and getgrnam; where either is absent, giveToUnprivilegedUser fails and
// sway is not started.
const char* const unprivilegedUser = "nobody";
const char* const unprivilegedGroup = "nogroup";
// Generous: the machine running the tests may be busy.
constexpr auto startPatience = 60s;
// Time allowed after SIGTERM before SIGKILL.
constexpr auto stopPatience = 10s;

bool installed(const std::string& name) {
    const char* path = std::getenv("PATH");
    // With PATH unset, falls back to /usr/bin and /bin, the same fallback start passes to the
    // child.
    const std::string directories = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= directories.size()) {
        // Splits at ':'. "/a::/b" gives "/a", "" and "/b", and end > start skips the empty part.
        const auto end = std::min(directories.find(':', start), directories.size());
        const std::filesystem::path candidate =
            std::filesystem::path(directories.substr(start, end - start)) / name;
        // A candidate counts only if this user may execute it, per access(X_OK).
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Hands `path` to the unprivileged user; false when that user or group does not exist.
bool giveToUnprivilegedUser(const std::filesystem::path& path) {
    const passwd* user = ::getpwnam(unprivilegedUser);
    const group* group = ::getgrnam(unprivilegedGroup);
    // chown needs privileges, which is why the constructor calls this only as root.
    return user && group && ::chown(path.c_str(), user->pw_uid, group->gr_gid) == 0;
}

// A descriptor that becomes readable when the process ends. (The system's header for the
// call declares it without C linkage for C++.)
FileDescriptor endOf(pid_t pid) {
    // syscall returns -1 on failure, which callers check with valid().
    return FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

// What happened to each of `fds` once one of them is readable; empty when the deadline
// passes first.
std::vector<short> waitForInput(const std::vector<int>& fds,
                                std::chrono::steady_clock::time_point deadline) {
    std::vector<pollfd> entries;
    for (const int fd : fds) {
        entries.push_back({fd, POLLIN, 0});
    }
    // Remaining milliseconds, rounded down, so a deadline less than 1 ms away counts as passed.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Interruption, error and timeout all give an empty result, like a missed deadline.
    if (left.count() <= 0 ||
        ::poll(entries.data(), entries.size(), static_cast<int>(left.count())) <= 0) {
        return {};
    }
    std::vector<short> events;
    for (const auto& entry : entries) {
        // revents come back in the order of `fds`, so callers index by position.
        events.push_back(entry.revents);
    }
    return events;
}

} // namespace

HeadlessCompositor::HeadlessCompositor() {
    // As root, sway is started as the unprivileged user through setpriv, so setpriv must be
    // installed too.
    const bool root = ::geteuid() == 0;
    // The nullptr entry skips the setpriv check when not root.
    for (const char* program : {"sway", root ? "setpriv" : nullptr}) {
        if (program != nullptr && !installed(program)) {
            missing_.emplace_back(program);
        }
    }
    // A missing program or a failed chown leaves pid_ at -1 and display_ empty, so ready() is
    // false and the destructor does nothing.
    if (!missing_.empty() || (root && !giveToUnprivilegedUser(runtime_.path()))) {
        return;
    }
    // "-c /dev/null" gives sway an empty configuration.
    std::vector<std::string> arguments{"sway", "-c", "/dev/null"};
    if (root) {
        // As root this runs "setpriv --reuid=nobody --regid=nogroup --clear-groups sway -c
        // /dev/null".
        arguments.insert(arguments.begin(),
                         {"setpriv", std::string("--reuid=") + unprivilegedUser,
                          std::string("--regid=") + unprivilegedGroup, "--clear-groups"});
    }
    if (start(arguments)) {
        waitForSockets();
    }
}

bool HeadlessCompositor::start(const std::vector<std::string>& arguments) {
    const char* path = std::getenv("PATH");
    // These are the only variables the child gets. HOME and XDG_RUNTIME_DIR both point at the
    // temporary directory, and the WLR_ variables select the headless backend, the pixman software
    // renderer and no input devices.
    std::vector<std::string> variables{std::string("PATH=") +
                                           (path != nullptr ? path : "/usr/bin:/bin"),
                                       "HOME=" + runtime_.path().string(),
                                       "XDG_RUNTIME_DIR=" + runtime_.path().string(),
                                       "WLR_BACKENDS=headless",
                                       "WLR_RENDERER=pixman",
                                       "WLR_LIBINPUT_NO_DEVICES=1"};
    // Copied because argv needs non-const char*, pointing into strings that outlive the spawn
    // call.
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    for (auto& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // The child's stdin, stdout and stderr go to /dev/null, so sway's output does not mix with the
    // test's.
    for (const int fd : {0, 1, 2}) {
        ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                           0);
    }
    const int failed =
        ::posix_spawnp(&pid_, argv.front(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    // On failure pid_ is reset, so the destructor finds no process.
    if (failed != 0) {
        pid_ = -1;
    }
    return pid_ > 0;
}

void HeadlessCompositor::waitForSockets() {
    // Watched from before the first look, so that no socket made in between is missed.
    const FileDescriptor created(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    // Also opened before the first look, so an early exit of sway wakes the poll instead of
    // waiting out the deadline.
    const FileDescriptor ended = endOf(pid_);
    if (!created.valid() || !ended.valid() ||
        ::inotify_add_watch(created.get(), runtime_.path().c_str(), IN_CREATE) < 0) {
        return;
    }
    // Clients may connect once the Wayland socket is listening; sway opens its IPC socket
    // after that, so both being there means it is.
    const std::regex wayland("wayland-[0-9]+");
    const std::regex ipc("sway-ipc\\..*\\.sock");
    const auto deadline = std::chrono::steady_clock::now() + startPatience;
    for (;;) {
        std::string socket;
        bool listening = false;
        // Every entry is scanned each round; with several Wayland sockets, the last one listed
        // wins.
        for (const auto& entry : std::filesystem::directory_iterator(runtime_.path())) {
            const std::string name = entry.path().filename().string();
            if (std::regex_match(name, wayland)) {
                socket = name;
            }
            listening = listening || std::regex_match(name, ipc);
        }
        if (!socket.empty() && listening) {
            display_ = socket;
            return;
        }
        const auto events = waitForInput({created.get(), ended.get()}, deadline);
        // events[1] belongs to `ended`: any event there means sway exited, and display_ stays
        // empty.
        if (events.empty() || events[1] != 0) {
            return; // not in time, or it ended
        }
        // The inotify events only wake the loop. They are read out until the nonblocking read
        // fails, then the directory is scanned again.
        char drained[4096];
        while (::read(created.get(), drained, sizeof drained) > 0) {
        }
    }
}

HeadlessCompositor::~HeadlessCompositor() {
    // Nothing was started, so there is nothing to stop or reap.
    if (pid_ <= 0) {
        return;
    }
    // Opened before SIGTERM so the exit cannot be missed; the pid stays valid until waitpid reaps
    // it.
    const FileDescriptor ended = endOf(pid_);
    ::kill(pid_, SIGTERM);
    // Without a pidfd, or once stopPatience passes, SIGKILL forces the end; waitpid below then
    // reaps the child.
    if (!ended.valid() ||
        waitForInput({ended.get()}, std::chrono::steady_clock::now() + stopPatience).empty()) {
        ::kill(pid_, SIGKILL);
    }
    ::waitpid(pid_, nullptr, 0);
}

} // namespace pellix::testing
