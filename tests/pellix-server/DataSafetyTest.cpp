/*
 * Checks that the service refuses to run on data it could harm and never loses stored files: a
 * second service on a directory in use, a missing or damaged database, the sweep of unrecorded
 * blobs, and a full database. Every test has its own temporary data directory and a manual clock.
 * start runs the service through RunningServer, while refusalOnStart builds a Server directly and
 * returns the message it throws, or an empty string when it starts. Stored files are counted as
 * the entries under blobs.
 */
#include "tests/pellix-server/RunningServer.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

namespace pellix::server {
namespace {

using testing::fileCount;
using testing::filePart;
using testing::multipartBody;

namespace fs = std::filesystem;

constexpr const char* boundary = "safety-boundary";

// A data directory with a few stored files, and the means to start the service on it.
class DataSafety : public ::testing::Test {
  protected:
    ServerConfig config() const {
        ServerConfig settings;
        settings.dataDir = dir.path();
        settings.anonymousUploadsPerMinute = 0;
        return settings;
    }
    std::unique_ptr<testing::RunningServer> start() {
        return std::make_unique<testing::RunningServer>(config(), clock);
    }
    // Posts a single part holding "stored bytes" under `name`, so each accepted upload adds one
    // blob.
    static httplib::Result upload(int port, const std::string& name,
                                  const httplib::Headers& headers = {}) {
        return httplib::Client("127.0.0.1", port)
            .Post("/upload", headers, multipartBody({filePart(name, "stored bytes")}, boundary),
                  std::string("multipart/form-data; boundary=") + boundary);
    }
    // Stores `count` files and stops the service again.
    void storeFiles(int count) {
        // The service stops when this function returns, and a failed ASSERT ends only this helper.
        const auto server = start();
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(upload(server->port(), "kept-" + std::to_string(i) + ".txt")->status, 201);
        }
    }
    std::string refusalOnStart() const {
        try {
            // If construction succeeds, the server is destroyed at once at the end of the try
            // block.
            Server server(config(), clock);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }
    std::size_t stored() const { return fileCount(dir / "blobs"); }

    pellix::testing::TempDir dir;
    testing::ManualClock clock;
};

TEST_F(DataSafety, ASecondServiceOnTheSameDataRefusesAndTouchesNothing) {
    auto first = start();
    ASSERT_EQ(upload(first->port(), "a.txt")->status, 201);
    // What an upload in flight holds.
    std::ofstream(dir / "tmp" / "upload-inflight") << "half";

    // The refusal must leave the in-flight file, the stored blob and the first service as they
    // were.
    EXPECT_NE(refusalOnStart().find("Another pellix-server is already serving"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "tmp" / "upload-inflight"));
    EXPECT_EQ(stored(), 1u);
    const auto limits = httplib::Client("127.0.0.1", first->port()).Get("/limits");
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->status, 200);

    first.reset();
    // The returned service is destroyed at once; the check is only that starting after the first
    // one stopped does not throw.
    EXPECT_NO_THROW(start()) << "the lock goes with the service";
}

TEST_F(DataSafety, StoredFilesWithoutADatabaseAreNeverDeleted) {
    storeFiles(3);
    // The write-ahead log and shared-memory files are removed too, so nothing of the database
    // remains.
    for (const char* name : {"pellix.sqlite3", "pellix.sqlite3-wal", "pellix.sqlite3-shm"}) {
        fs::remove(dir / name);
    }
    const std::string refusal = refusalOnStart();
    EXPECT_NE(refusal.find("is missing"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("from a backup"), std::string::npos) << refusal;
    EXPECT_EQ(stored(), 3u);
    // Refusing must not create a fresh empty database beside the blobs.
    EXPECT_FALSE(fs::exists(dir / "pellix.sqlite3"));
}

TEST_F(DataSafety, ADamagedDatabaseIsRefusedAtStart) {
    storeFiles(3);
    {
        std::fstream database(dir / "pellix.sqlite3",
                              std::ios::in | std::ios::out | std::ios::binary);
        // Overwrites 4096 bytes starting at offset 4096 and leaves the start of the file as it
        // was.
        database.seekp(4096);
        const std::string garbage(4096, '\xFF');
        database.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    const std::string refusal = refusalOnStart();
    EXPECT_NE(refusal.find("is damaged"), std::string::npos) << refusal;
    EXPECT_EQ(stored(), 3u);
}

TEST_F(DataSafety, OnlyBlobsOlderThanEveryRowAreSweptAsOrphans) {
    storeFiles(1);
    // The clock of these tests runs years ahead of the files' own times.
    std::ofstream(dir / "blobs" / "deletedLongAgo") << "x";
    std::ofstream(dir / "blobs" / "unrecorded") << "x";
    // "deletedLongAgo" keeps its real write time, long before every row's time on the manual
    // clock, so it is swept; "unrecorded" is dated an hour after the clock's now, so it is kept.
    fs::last_write_time(dir / "blobs" / "unrecorded",
                        std::chrono::file_clock::from_sys(clock.now() + std::chrono::hours(1)));

    const auto server = start();
    EXPECT_FALSE(fs::exists(dir / "blobs" / "deletedLongAgo"));
    EXPECT_TRUE(fs::exists(dir / "blobs" / "unrecorded"));
    EXPECT_EQ(stored(), 2u);
}

TEST_F(DataSafety, AFullDatabaseRefusesUploadsWith507AndKeepsNoBlob) {
    const auto server = start();
    auto& db = server->server().state().db;
    {
        const auto lock = db.lock();
        db.exec("PRAGMA max_page_count = 1"); // as many pages as it has now
    }
    int full = 0;
    int added = 0;
    // Each name is 200 characters plus the index, so every row takes more room; the loop stops at
    // the first 507 or after 60 uploads.
    for (int i = 0; i < 60 && full == 0; ++i) {
        const auto result = upload(server->port(), std::string(200, 'n') + std::to_string(i));
        ASSERT_TRUE(result);
        full += result->status == 507 ? 1 : 0;
        added += result->status == 201 ? 1 : 0;
    }
    // There must be exactly one refusal, and the blob count must equal the accepted uploads, so
    // the refused upload left no blob behind.
    EXPECT_EQ(full, 1);
    EXPECT_EQ(stored(), static_cast<std::size_t>(added));
}

} // namespace
} // namespace pellix::server
