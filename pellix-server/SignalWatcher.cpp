/*
 * Turns SIGINT and SIGTERM into ordinary calls on a dedicated thread. The constructor blocks both
 * signals in the calling thread, so threads made later inherit the mask, and the watcher thread
 * takes them with sigwait.
 */
#include "pellix-server/SignalWatcher.hpp"

#include <csignal>
#include <pthread.h>

namespace pellix::server {

namespace {

sigset_t watched() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

SignalWatcher::SignalWatcher(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    const sigset_t set = watched();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    thread_ = std::thread([this] {
        const sigset_t set = watched();
        while (true) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) {
                continue;
            }
            // done_ is set by the destructor before it sends its own SIGTERM, so that wake-up is
            // not passed to onSignal_.
            if (done_) {
                return;
            }
            onSignal_(signal);
        }
    });
}

SignalWatcher::~SignalWatcher() {
    done_ = true;
    // A signal sent to the watcher thread is what makes its sigwait return so it can be joined.
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
}

} // namespace pellix::server
