/*
 * Turns SIGTERM and SIGINT into callbacks on the main thread. Each signal's handler writes the
 * signal number as one byte into a non-blocking pipe, and a QSocketNotifier on the read end wakes
 * the event loop so that drain can pass each byte on. A global holds the write descriptor the
 * handler uses and also marks the single live instance.
 */
#include "PellixDava/qt/QuitSignals.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace pellix::app {

namespace {

constexpr std::array handled{SIGTERM, SIGINT};

// Where the handler writes; only one QuitSignals exists at a time.
volatile std::sig_atomic_t pipeWriteEnd = -1;
std::array<struct sigaction, handled.size()> previous{};

void handleSignal(int signal) {
    // write may change errno, and the interrupted code expects its own value back.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // The pipe is non-blocking: when it is full, a quit is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(pipeWriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void(int signal)> onSignal)
    : onSignal_(std::move(onSignal)) {
    // A descriptor already set means another instance is live.
    if (pipeWriteEnd != -1) {
        throw std::logic_error("QuitSignals is already installed");
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    readEnd_ = FileDescriptor(ends[0]);
    writeEnd_ = FileDescriptor(ends[1]);
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });

    // Set before the handlers are installed, so a signal arriving at once finds a valid
    // descriptor.
    pipeWriteEnd = writeEnd_.get();
    struct sigaction action {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handled.size(); ++i) {
        ::sigaction(handled[i], &action, &previous[i]);
    }
}

QuitSignals::~QuitSignals() {
    for (std::size_t i = 0; i < handled.size(); ++i) {
        ::sigaction(handled[i], &previous[i], nullptr);
    }
    // Handlers are restored before the global is cleared, and the pipe closes afterwards with the
    // members, when no handler can still write to it.
    pipeWriteEnd = -1;
}

void QuitSignals::drain() {
    unsigned char byte = 0;
    // Both ends are non-blocking, so read fails once the pipe is empty and the loop ends after
    // every queued signal has been passed on.
    while (::read(readEnd_.get(), &byte, 1) == 1) {
        onSignal_(byte);
    }
}

} // namespace pellix::app
