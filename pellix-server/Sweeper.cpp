/*
 * Deletes expired files from the index together with their blobs, either on request or from a
 * background thread that wakes every interval until stop(). removeOrphans clears blobs the index
 * no longer names, limited to ones older than the oldest row. The thread and stop() share
 * stopping_ under mutex_ and meet on the condition variable.
 */
#include "pellix-server/Sweeper.hpp"

#include <filesystem>
#include <iostream>

namespace pellix::server {

Sweeper::Sweeper(FileIndex& files, const BlobStore& blobs, const Clock& clock)
    : files_(files), blobs_(blobs), clock_(clock) {}

Sweeper::~Sweeper() {
    stop();
}

std::size_t Sweeper::sweep() {
    std::size_t removed = 0;
    for (const auto& id : files_.expired(clock_.now())) {
        // The row goes first: from then on nobody is sent to the blob.
        if (files_.remove(id)) {
            ++removed;
        }
        // The blob is removed even when the row was already gone, so a blob left by an earlier
        // interrupted sweep goes too; only rows removed here are counted.
        blobs_.remove(id);
    }
    return removed;
}

std::size_t Sweeper::removeOrphans() {
    const auto oldest = files_.oldestCreated();
    // With no rows there is no cutoff to compare against, so nothing is deleted.
    if (!oldest) {
        return 0;
    }
    std::size_t removed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(blobs_.blobsDir())) {
        const std::string id = entry.path().filename().string();
        // The modification time is moved to the system clock at Date's resolution so it compares
        // with row creation times.
        const Date written = std::chrono::time_point_cast<Date::duration>(
            std::chrono::file_clock::to_sys(entry.last_write_time()));
        if (written < *oldest && !files_.find(id)) {
            blobs_.remove(id);
            ++removed;
        }
    }
    return removed;
}

void Sweeper::start(std::chrono::seconds interval) {
    // Stopping a running thread first lets start be called again with a new interval; stopping_ is
    // reset only once that thread has been joined.
    stop();
    stopping_ = false;
    thread_ = std::thread([this, interval] {
        std::unique_lock lock(mutex_);
        // The predicate form returns true only once stopping_ is set, so each timeout runs one
        // sweep; the lock is dropped during the sweep so stop() can take it.
        while (!wake_.wait_for(lock, interval, [this] { return stopping_; })) {
            lock.unlock();
            try {
                sweep();
            } catch (const std::exception& error) {
                std::cerr << "pellix-server: sweeping failed: " << error.what() << '\n';
            }
            lock.lock();
        }
    });
}

void Sweeper::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace pellix::server
