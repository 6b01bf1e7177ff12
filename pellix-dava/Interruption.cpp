/*
 * Turns SIGINT, SIGTERM and SIGHUP into a clean death. The constructor blocks them in the calling
 * thread, so threads created later inherit the mask, and reads them through a signalfd on a
 * handler thread that also watches an eventfd. On a signal, that thread unlinks the files TempFile
 * reports as owned and re-raises the signal with its default action. The destructor writes to the
 * eventfd to end the thread, then closes both descriptors.
 */
#include "pellix-dava/Interruption.hpp"

#include "PellixKit/base/TempFile.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace pellix::cli {

namespace {

sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Runs on the handler thread, reached through the signalfd rather than a signal handler, so the
// walk over the owned files is an ordinary call.
[[noreturn]] void dieOf(int signal) {
    for (const auto& path : TempFile::owned()) {
        ::unlink(path.c_str());
    }
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Not reached: the default action of all three signals ends the process.
    ::_exit(128 + signal);
}

} // namespace

Interruption::Interruption() {
    const sigset_t set = handledSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signals_ = ::signalfd(-1, &set, SFD_CLOEXEC);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    // errno is saved before any close can change it. The mask is undone and whichever descriptor
    // did open is closed, so a throwing constructor leaves neither behind.
    if (signals_ < 0 || stop_ < 0) {
        const int error = errno;
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        if (signals_ >= 0) {
            ::close(signals_);
        }
        if (stop_ >= 0) {
            ::close(stop_);
        }
        throw std::system_error(error, std::generic_category(), "signal handling");
    }
    handler_ = std::thread([signals = signals_, stop = stop_] {
        pollfd entries[2] = {{signals, POLLIN, 0}, {stop, POLLIN, 0}};
        while (true) {
            // EINTR restarts the wait. Any other poll error ends the thread, and the signals stay
            // blocked after that.
            if (::poll(entries, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // The stop check comes first, so the destructor's wake-up wins even when a signal is
            // pending at the same moment.
            if ((entries[1].revents & POLLIN) != 0) {
                return;
            }
            signalfd_siginfo info{};
            if ((entries[0].revents & POLLIN) != 0 &&
                ::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                dieOf(static_cast<int>(info.ssi_signo));
            }
        }
    });
}

Interruption::~Interruption() {
    const std::uint64_t one = 1;
    if (::write(stop_, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
        // The handler cannot be woken: leave it and its descriptors to the process's end.
        handler_.detach();
        return;
    }
    handler_.join();
    ::close(signals_);
    ::close(stop_);
}

} // namespace pellix::cli
