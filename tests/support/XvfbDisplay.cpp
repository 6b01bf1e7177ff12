/*
 * Starts Xvfb with -displayfd, so the server picks a free display and reports its number through a
 * pipe. The constructor reads that number into name_. It blocks until a newline arrives, the pipe
 * reaches end of file, or ten seconds pass with no data. On any failure name_ stays empty. The
 * destructor stops and reaps the server only when the spawn succeeded.
 */
#include "tests/support/XvfbDisplay.hpp"

#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pellix::testing {

XvfbDisplay::XvfbDisplay(const std::filesystem::path& xvfb, const std::string& screen) {
    // The child gets ready[1] as its descriptor 3, the one named after -displayfd. The parent
    // reads ready[0].
    int ready[2];
    if (::pipe(ready) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    std::string program = xvfb.string();
    std::vector<std::string> texts{program, "-displayfd", "3", "-nolisten",
                                   "tcp",   "-screen",    "0", screen};
    std::vector<char*> argv;
    for (auto& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    // The parent closes its write end right after the spawn, so a read sees end of file if Xvfb
    // exits without writing.
    const int failed =
        ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (failed != 0) {
        // Resetting pid_ keeps the destructor from signalling or waiting on a process that does
        // not exist.
        pid_ = -1;
        ::close(ready[0]);
        return;
    }
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd entry{ready[0], POLLIN, 0};
    while (::poll(&entry, 1, 10000) > 0) {
        char buffer[16];
        const ssize_t got = ::read(ready[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        number.append(buffer, static_cast<std::size_t>(got));
        if (number.find('\n') != std::string::npos) {
            break;
        }
    }
    ::close(ready[0]);
    // Trailing non-digits such as the newline are dropped, so "42\n" gives ":42".
    while (!number.empty() && !std::isdigit(static_cast<unsigned char>(number.back()))) {
        number.pop_back();
    }
    if (!number.empty()) {
        name_ = ":" + number;
    }
}

XvfbDisplay::~XvfbDisplay() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

} // namespace pellix::testing
