/*
 * Checks FileIndex's per-key totals of file count and bytes. The totals follow adds, removes and
 * expiry, a batch over the quota is refused as a whole, and the totals are rebuilt from the rows
 * exactly once when the key_usage table is gone. The fixture gives a fresh database two free keys,
 * which the tests use as 1 and 2.
 */
#include "pellix-server/FileIndex.hpp"
#include "pellix-server/KeyRing.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

namespace pellix::server {
namespace {

using std::chrono::hours;

const Date start{std::chrono::seconds{1'900'000'000}};

// Each record is named after its id, typed text/plain and created at `start`.
FileRecord file(const std::string& id, std::int64_t size, std::optional<std::int64_t> keyId,
                std::optional<Date> expiresAt = std::nullopt) {
    return FileRecord{id, id + ".txt", size, "text/plain", keyId, start, expiresAt};
}

class FileIndexUsage : public ::testing::Test {
  protected:
    FileIndexUsage() {
        keys.add(PlanKind::free, start);
        keys.add(PlanKind::free, start);
    }
    pellix::testing::TempDir dir;
    Database db{dir / "pellix.sqlite3"};
    KeyRing keys{db};
};

TEST_F(FileIndexUsage, FollowsUploadsDeletesAndExpiryOfEachKey) {
    FileIndex files(db);
    ASSERT_TRUE(files.add({file("a", 100, 1), file("b", 20, 1, start + hours(2))}, 1000, start));
    ASSERT_TRUE(files.add({file("c", 7, 2), file("anon", 9, std::nullopt)}, std::nullopt, start));
    // Key 1 holds a (100 bytes) and b (20 bytes), which is 2 files and 120 bytes; the keyless
    // "anon" counts toward no key.
    EXPECT_EQ(files.usage(1, start), (Usage{2, 120}));
    EXPECT_EQ(files.usage(2, start), (Usage{1, 7}));

    // Expired rows count for nothing before and after they are swept.
    EXPECT_EQ(files.usage(1, start + hours(3)), (Usage{1, 100}));
    EXPECT_TRUE(files.remove("b"));
    EXPECT_EQ(files.usage(1, start + hours(3)), (Usage{1, 100}));

    EXPECT_TRUE(files.remove("a"));
    EXPECT_FALSE(files.remove("a"));
    EXPECT_TRUE(files.remove("anon"));
    EXPECT_EQ(files.usage(1, start), (Usage{0, 0}));
    EXPECT_EQ(files.usage(2, start), (Usage{1, 7}));

    // Over the quota: nothing lands and the totals stay.
    EXPECT_FALSE(files.add({file("d", 600, 2), file("e", 600, 2)}, 1000, start));
    EXPECT_FALSE(files.find("d"));
    EXPECT_EQ(files.usage(2, start), (Usage{1, 7}));
}

TEST_F(FileIndexUsage, ADatabaseWithoutTotalsGetsThemOnce) {
    {
        FileIndex files(db);
        files.add({file("a", 100, 1), file("b", 20, 1), file("c", 7, 2)}, std::nullopt, start);
        const auto lock = db.lock();
        db.exec("DROP TABLE key_usage");
    }
    FileIndex files(db);
    EXPECT_EQ(files.usage(1, start), (Usage{2, 120}));
    EXPECT_EQ(files.usage(2, start), (Usage{1, 7}));
    files.remove("a");
    // After the rebuild and one remove, a fresh FileIndex must see 1 file and 20 bytes; a second
    // rebuild on top would give a different total.
    EXPECT_EQ(FileIndex(db).usage(1, start), (Usage{1, 20})) << "summed only once";
}

} // namespace
} // namespace pellix::server
