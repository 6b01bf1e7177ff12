/*
 * Runs a program by posix_spawn with one pipe as its stdin or stdout, either collecting everything
 * it writes or feeding it a given input, each step bounded by a time limit. SpawnSetup wires
 * descriptors and signal state for the child, Child kills and reaps it if the caller leaves early,
 * await bounds every wait on the pipe, and QuietPipe turns a vanished reader into a failed write.
 * The caller must close its own copy of the child's pipe end right after spawning, or end of file
 * never arrives.
 */
#include "PellixKit/base/ChildProcess.hpp"

#include "PellixKit/base/FileDescriptor.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace pellix {

namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
};

std::optional<Pipe> makePipe() {
    int fds[2];
    // O_CLOEXEC keeps these ends out of any other program started meanwhile; dup2 in the child
    // yields a copy without that flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

// A started child; killed and reaped when it goes out of scope before it was waited for.
class Child {
  public:
    explicit Child(pid_t pid) : pid_(pid) {}
    // Kill and reap, retrying on EINTR, so an abandoned child never lingers as a zombie.
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status once the child is gone, or nothing when it is still running after
    // `patience` (or ended by a signal).
    std::optional<int> wait(std::chrono::milliseconds patience) {
        const auto deadline = Clock::now() + patience;
        auto pause = std::chrono::milliseconds(1);
        while (true) {
            int status = 0;
            // WNOHANG returns 0 while the child still runs, so the loop polls instead of blocking.
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                if (WIFEXITED(status)) {
                    return WEXITSTATUS(status);
                }
                return std::nullopt;
            }
            // A failure other than EINTR means there is no child to wait for; clearing pid_ keeps
            // the destructor from signalling that number.
            if (done < 0 && errno != EINTR) {
                pid_ = -1;
                return std::nullopt;
            }
            if (Clock::now() >= deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(pause);
            // The pause doubles from 1 ms up to a cap of 20 ms: 1, 2, 4, 8, 16, 20, 20, ...
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
    }

  private:
    pid_t pid_;
};

class SpawnSetup {
  public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // stdin and stdout from the given descriptors (or /dev/null for -1); stderr discarded.
    void connect(int input, int output, bool ownGroup) {
        connectOne(input, STDIN_FILENO, O_RDONLY);
        connectOne(output, STDOUT_FILENO, O_WRONLY);
        connectOne(-1, STDERR_FILENO, O_WRONLY);
        // Nothing else of ours (sockets, files) reaches a program that may outlive us.
        ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);

        // The parent blocks the terminating signals and ignores SIGPIPE; the child must not.
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        // These go back to their default actions in the child, since ignored signals stay ignored
        // across exec.
        for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&defaults, signal);
        }
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (ownGroup) {
            ::posix_spawnattr_setpgroup(&attributes_, 0);
            // With pgroup 0 the child leads a new process group whose id is its own pid.
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        ::posix_spawnattr_setflags(&attributes_, flags);
    }

    std::optional<pid_t> spawn(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments,
                               const Environment& environment) {
        std::vector<std::string> argumentTexts;
        // argv[0] is the bare file name, while the path passed to posix_spawn is used as given,
        // without a PATH search.
        argumentTexts.push_back(program.filename().string());
        argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
        const std::vector<std::string> environmentTexts = environment.entries();
        // These pointers point into the strings above, which outlive the posix_spawn call.
        std::vector<char*> argv = pointers(argumentTexts);
        std::vector<char*> envp = pointers(environmentTexts);
        pid_t pid = 0;
        if (::posix_spawn(&pid, program.c_str(), &actions_, &attributes_, argv.data(),
                          envp.data()) != 0) {
            return std::nullopt;
        }
        return pid;
    }

  private:
    void connectOne(int from, int to, int mode) {
        if (from < 0) {
            ::posix_spawn_file_actions_addopen(&actions_, to, "/dev/null", mode, 0);
        } else {
            ::posix_spawn_file_actions_adddup2(&actions_, from, to);
        }
    }

    static std::vector<char*> pointers(const std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (const auto& text : texts) {
            // posix_spawn takes char* const[], hence the cast; nothing writes through these
            // pointers.
            result.push_back(const_cast<char*>(text.c_str()));
        }
        // The null entry ends argv and envp as exec requires.
        result.push_back(nullptr);
        return result;
    }

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// Waits until `fd` is ready for `events`, at most `patience`. False on time-out or error.
bool await(int fd, short events, std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    while (true) {
        // The remaining time is recomputed each turn, so an EINTR retry never extends the
        // deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0) {
            return false;
        }
        pollfd entry{fd, events, 0};
        // Zero milliseconds left still polls once without waiting.
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// Keeps SIGPIPE from ending the process while this thread writes to a child that may have
// gone away; a write then fails with EPIPE instead.
class QuietPipe {
  public:
    QuietPipe() {
        sigemptyset(&pipeSignal_);
        sigaddset(&pipeSignal_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE already pending belongs to someone else and must not be swallowed below.
        alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &pipeSignal_, &previous_);
    }
    ~QuietPipe() {
        if (!alreadyPending_) {
            const timespec now{0, 0};
            // Drains any SIGPIPE raised by our writes, with zero wait, so restoring the mask does
            // not deliver it.
            while (::sigtimedwait(&pipeSignal_, nullptr, &now) == SIGPIPE) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    QuietPipe(const QuietPipe&) = delete;
    QuietPipe& operator=(const QuietPipe&) = delete;

  private:
    sigset_t pipeSignal_;
    sigset_t previous_;
    bool alreadyPending_ = false;
};

} // namespace

std::optional<Bytes> ChildProcess::read(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments,
                                        const Environment& environment,
                                        std::chrono::milliseconds patience) {
    return capture(program, arguments, environment, patience).bytes;
}

ChildProcess::Output ChildProcess::capture(const std::filesystem::path& program,
                                           const std::vector<std::string>& arguments,
                                           const Environment& environment,
                                           std::chrono::milliseconds patience) {
    auto output = makePipe();
    if (!output) {
        // A failed pipe or spawn returns an Output with no bytes and the flag left clear.
        return {};
    }
    SpawnSetup setup;
    // stdin comes from /dev/null and stdout goes into the pipe.
    setup.connect(-1, output->writeEnd.get(), false);
    const auto pid = setup.spawn(program, arguments, environment);
    if (!pid) {
        return {};
    }
    Child child(*pid);
    // Once the child holds the only write end, its exit gives the read end end of file.
    output->writeEnd.reset();

    // Each read waits at most `patience` for the child to write.
    const FileDescriptor& readEnd = output->readEnd;
    auto bytes = readEnd.readAll(0, [&] { return await(readEnd.get(), POLLIN, patience); });
    if (!bytes) {
        // A failed or timed-out read reports no bytes with the flag set; the child is killed when
        // child goes out of scope.
        return {std::nullopt, true};
    }
    const auto status = child.wait(patience);
    // A nonzero exit gives no bytes with the flag clear; no status (still running, or ended by a
    // signal) sets the flag.
    if (status != 0) {
        return {std::nullopt, !status.has_value()};
    }
    return {std::move(bytes), false};
}

bool ChildProcess::write(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments, const Environment& environment,
                         std::string_view input, std::chrono::milliseconds patience) {
    auto feed = makePipe();
    if (!feed) {
        return false;
    }
    SpawnSetup setup;
    // stdin comes from the pipe, stdout goes to /dev/null, and the child gets its own process
    // group.
    setup.connect(feed->readEnd.get(), -1, true);
    const auto pid = setup.spawn(program, arguments, environment);
    if (!pid) {
        return false;
    }
    Child child(*pid);
    // Closing our read end lets a write fail with EPIPE once the child is gone, instead of
    // blocking.
    feed->readEnd.reset();
    ::fcntl(feed->writeEnd.get(), F_SETFL, O_NONBLOCK);

    // SIGPIPE stays blocked on this thread only while the input is written.
    const QuietPipe quiet;
    while (!input.empty()) {
        // The descriptor is non-blocking, so each write waits here for room for at most patience
        // and takes what fits.
        if (!await(feed->writeEnd.get(), POLLOUT, patience)) {
            return false;
        }
        const ssize_t written = ::write(feed->writeEnd.get(), input.data(), input.size());
        if (written < 0) {
            // EAGAIN means the pipe filled between poll and write; the loop polls again.
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return false;
        }
        input.remove_prefix(static_cast<std::size_t>(written));
    }
    // Closing the write end gives the child end of file on its input before we wait for it to
    // exit.
    feed->writeEnd.reset();
    // Only an exit status of 0 within patience counts as success.
    return child.wait(patience) == 0;
}

} // namespace pellix
