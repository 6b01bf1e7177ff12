/*
 * Tests the model's upload path through ModelRig with the real uploader. Files are read in order
 * and unreadable ones skipped. The largest payload is measured against the ceiling, and only one
 * upload runs at a time. On success the links go on the clipboard with a toast and the history is
 * stored. On refusals and failures the clipboard and history are left alone. The tests also cover
 * the once-per-installation key suggestion, uploads started by notifications or from the
 * clipboard, and progress reports posted from the transfer thread and held to whole percents
 * within 0 to 100.
 */
#include "tests/PellixDava/model/ModelRig.hpp"

#include "PellixKit/clipboard/Clipboard.hpp"
#include "PellixKit/records/Limits.hpp"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <limits>
#include <thread>

namespace pellix::testing {
namespace {

using app::FileUrls;

// The toast every single a.txt upload is expected to end with.
const PostedToast uploadedOne{"Link copied.", "a.txt", false};

// The history reduced to URL text, to compare with storedUrl values.
std::vector<std::string> urlsOf(const std::vector<Upload>& history) {
    std::vector<std::string> urls;
    for (const auto& entry : history) {
        urls.push_back(entry.url.text());
    }
    return urls;
}

class ModelUpload : public ::testing::Test, public ModelRig {};

TEST(ModelUploads, StoreThenPutTheLinksOnTheClipboardAndAnnounceThem) {
    // One file gives "Link copied."; several give a count and a comma-separated toast body. The
    // clipboard gets one URL per line.
    const struct {
        std::vector<std::string> names;
        std::string notice;
        std::string toastBody;
    } cases[] = {
        {{"a.txt"}, "Link copied.", "a.txt"},
        {{"a.txt", "b.txt", "c.txt"}, "3 links copied.", "a.txt, b.txt, c.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        ModelRig rig;
        rig.server.respond(200, ModelRig::limitsAnswer(1000));
        rig.server.respond(201, rig.filesAnswer(c.names));
        auto model = rig.startModel();
        FileUrls urls;
        for (const auto& name : c.names) {
            urls.push_back(rig.file(name, "abc"));
        }

        model->upload(urls);
        // upload() marks the model busy at once, before the queue runs any work.
        EXPECT_TRUE(model->busy());
        rig.queue.runUntilIdle();

        std::vector<std::string> stored;
        std::string lines;
        for (const auto& name : c.names) {
            stored.push_back(rig.storedUrl(name));
            lines += (lines.empty() ? "" : "\n") + rig.storedUrl(name);
        }
        EXPECT_FALSE(model->busy());
        EXPECT_EQ(rig.pasteboard.text(), lines);
        EXPECT_EQ(ModelRig::messageOf(*model), c.notice);
        EXPECT_EQ(rig.toasts.posted, (std::vector<PostedToast>{{c.notice, c.toastBody, false}}));
        EXPECT_EQ(urlsOf(model->history()), stored);
        EXPECT_EQ(model->history(), rig.store().history(rig.clock.now()));
        // The log line names the file count, the ceiling learned from /limits and the tier.
        EXPECT_EQ(rig.log.lines,
                  (std::vector<LogLine>{{"upload", "upload of " + std::to_string(c.names.size()) +
                                                       " file(s), ceiling 1000, tier anonymous"}}));
    }
}

TEST_F(ModelUpload, RefusesASecondUploadWhileTheFirstRuns) {
    server.respond(200, limitsAnswer(1000));
    server.respond(201, filesAnswer({"a.txt"}));
    auto model = startModel();

    model->upload(FileUrls{file("a.txt", "abc")});
    // The second upload is refused straight away with an error toast and changes nothing; only one
    // /upload request is ever sent.
    model->upload(FileUrls{file("b.txt", "def")});
    ASSERT_EQ(toasts.posted.size(), 1u);
    EXPECT_EQ(toasts.posted[0], (PostedToast{"Not uploaded",
                                             "An upload is already going. Try again when it "
                                             "has finished.",
                                             true}));
    EXPECT_TRUE(model->busy());

    queue.runUntilIdle();
    EXPECT_EQ(requestsTo("/upload").size(), 1u);
    EXPECT_EQ(toasts.posted.back(), uploadedOne);
    EXPECT_EQ(pasteboard.text(), storedUrl("a.txt"));
    EXPECT_FALSE(model->busy());
}

// Payloads of 5, 9 and 9 bytes: the first of the two largest is the one measured and named.
// Without a ceiling (the limits query failed) nothing is measured.
TEST(ModelUploads, MeasureTheLargestPayloadAgainstTheCeiling) {
    const struct {
        std::optional<std::int64_t> ceiling;
        bool sent;
    } cases[] = {{8, false}, {9, true}, {std::nullopt, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ceiling.value_or(-1));
        ModelRig rig;
        if (c.ceiling) {
            rig.server.respond(200, ModelRig::limitsAnswer(*c.ceiling));
        } else {
            // A 503 for /limits leaves the ceiling unknown; it is logged as -1.
            rig.server.respond(503, R"({"error":"Down for maintenance."})");
        }
        rig.server.respond(201, rig.filesAnswer({"a.bin", "b.bin", "c.bin"}));
        auto model = rig.startModel();
        EXPECT_EQ(model->ceiling(), c.ceiling);

        model->upload(FileUrls{rig.file("a.bin", "12345"), rig.file("b.bin", "123456789"),
                               rig.file("c.bin", "987654321")});
        rig.queue.runUntilIdle();

        const LogLine started{"upload", "upload of 3 file(s), ceiling " +
                                            std::to_string(c.ceiling.value_or(-1)) +
                                            ", tier anonymous"};
        if (c.sent) {
            EXPECT_EQ(rig.requestsTo("/upload").size(), 1u);
            EXPECT_EQ(rig.toasts.posted, (std::vector<PostedToast>{
                                             {"3 links copied.", "a.bin, b.bin, c.bin", false}}));
            EXPECT_EQ(rig.log.lines, std::vector<LogLine>{started});
            continue;
        }
        // The refusal names b.bin, the first of the two 9-byte files, and points at the account
        // page on the fixture host.
        const std::string refusal =
            Limits::tooLarge("b.bin", 9, 8, Limits::Tier::anonymous,
                             "127.0.0.1:" + std::to_string(rig.server.port()) + "/app");
        EXPECT_TRUE(rig.requestsTo("/upload").empty());
        EXPECT_EQ(rig.toasts.posted, (std::vector<PostedToast>{{"Not uploaded", refusal, true}}));
        EXPECT_EQ(ModelRig::messageOf(*model), refusal);
        EXPECT_FALSE(model->busy());
        EXPECT_EQ(rig.log.lines,
                  (std::vector<LogLine>{started, {"upload", "Not uploaded: <private>"}}));
    }
}

TEST_F(ModelUpload, AFailedUploadIsReportedAndLeavesHistoryAndClipboardAlone) {
    const std::string full = R"({"error":"The service is full."})";
    server.respond(200, limitsAnswer(1000));
    // The 507 answers the first upload, and the 201 waits for the retry below.
    server.respond(507, full);
    server.respond(201, filesAnswer({"a.txt"}));
    auto model = startModel();
    pasteboard.setString("what was there");

    model->upload(FileUrls{file("a.txt", "abc")});
    queue.runUntilIdle();

    const std::string reason = UploadError::refused(507, refusalReason(full, 507)).what();
    EXPECT_EQ(toasts.posted.back(), (PostedToast{"Not uploaded", reason, true}));
    EXPECT_EQ(messageOf(*model), reason);
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(model->history().empty());
    EXPECT_EQ(pasteboard.text(), "what was there");
    // A failed upload does not raise the key suggestion.
    EXPECT_FALSE(model->suggestKey());

    // Idle again: the next upload is taken.
    model->upload(FileUrls{file("a.txt", "abc")});
    queue.runUntilIdle();
    EXPECT_EQ(toasts.posted.back(), uploadedOne);
}

TEST_F(ModelUpload, SuggestsAKeyOncePerInstallation) {
    // Each of the two models started below reads one limits answer and makes two uploads.
    for (int i = 0; i < 2; ++i) {
        server.respond(200, limitsAnswer(1000));
        server.respond(201, filesAnswer({"a.txt"}));
        server.respond(201, filesAnswer({"a.txt"}));
    }
    {
        auto model = startModel();
        model->upload(FileUrls{file("a.txt", "abc")});
        queue.runUntilIdle();
        // The first successful anonymous upload raises the suggestion and records in the store
        // that it was asked.
        EXPECT_TRUE(model->suggestKey());
        EXPECT_TRUE(store().askedAboutKey());

        model->setSuggestKey(false);
        model->upload(FileUrls{file("a.txt", "abc")});
        queue.runUntilIdle();
        EXPECT_EQ(toasts.posted.back(), uploadedOne);
        // Clearing it and uploading again does not raise it again, because the store remembers.
        EXPECT_FALSE(model->suggestKey()) << "asked once already";
    }
    // The application started again on the same settings.
    auto restarted = startModel();
    restarted->upload(FileUrls{file("a.txt", "abc")});
    queue.runUntilIdle();
    EXPECT_EQ(toasts.posted.back(), uploadedOne);
    EXPECT_FALSE(restarted->suggestKey());
}

TEST_F(ModelUpload, NeverSuggestsAKeyToSomeoneWhoHasOne) {
    store().keyFile().write("plx_mine");
    // An account with a key: its first successful upload sends the Bearer header, and no
    // suggestion is ever raised or recorded.
    server.respond(200, standingAnswer({std::nullopt, std::nullopt, 0, 1000, std::nullopt, 60}));
    server.respond(201, filesAnswer({"a.txt"}));
    auto model = startModel();

    model->upload(FileUrls{file("a.txt", "abc")});
    queue.runUntilIdle();

    EXPECT_EQ(toasts.posted.back(), uploadedOne);
    EXPECT_EQ(requestsTo("/upload").at(0).header("Authorization"), "Bearer plx_mine");
    EXPECT_FALSE(model->suggestKey());
    EXPECT_FALSE(store().askedAboutKey());
}

// Only what saveSettings() stored counts; the form's fields do not.
TEST(ModelUploads, SendTheStoredExpiryAndKeyNotTheOnesBeingEdited) {
    const struct {
        std::string stored;
        std::optional<std::string> header;
    } cases[] = {{"", std::nullopt}, {"7d", "7d"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ModelRig rig;
        rig.store().setExpiresIn(c.stored);
        rig.server.respond(200, ModelRig::limitsAnswer(1000));
        rig.server.respond(201, rig.filesAnswer({"a.txt"}));
        auto model = rig.startModel();
        // Form edits not yet saved: the upload must use the stored expiry and no key.
        model->setExpiresIn("12h");
        model->setKey("plx_typed");

        model->upload(FileUrls{rig.file("a.txt", "abc")});
        rig.queue.runUntilIdle();

        const auto request = rig.requestsTo("/upload").at(0);
        // An empty stored expiry sends no X-Expires-In header at all.
        EXPECT_EQ(request.header("X-Expires-In"), c.header);
        EXPECT_EQ(request.header("Authorization"), std::nullopt);
    }
}

TEST_F(ModelUpload, ReadsFilesInOrderAndSkipsWhatCannotBeRead) {
    server.respond(200, limitsAnswer(1000));
    server.respond(201, filesAnswer({"b.txt", "a.txt"}));
    auto model = startModel();
    std::filesystem::create_directories(dir / "folder");

    // A folder, a missing file and a non-file URL sit between two readable files; only the two are
    // sent.
    model->upload(FileUrls{file("b.txt", "second"), "file://" + (dir / "folder").string(),
                           "file://" + (dir / "missing").string(), "https://example.com/x",
                           file("a.txt", "first")});
    queue.runUntilIdle();

    const std::string body = requestsTo("/upload").at(0).body;
    // Parts keep the order of the URL list: b.txt comes before a.txt.
    EXPECT_LT(body.find("filename=\"b.txt\""), body.find("filename=\"a.txt\""));
    EXPECT_EQ(body.find("filename=\"folder\""), std::string::npos);
    EXPECT_EQ(toasts.posted.back().title, "2 links copied.");
}

TEST_F(ModelUpload, RefusesListsWithNothingReadable) {
    const std::string unreadable =
        "That could not be read. Only files can be uploaded, not folders.";
    std::filesystem::create_directories(dir / "folder");
    server.respond(200, limitsAnswer(1000));
    auto model = startModel();

    // A folder alone and an empty list both end in the same refusal.
    const FileUrls cases[] = {{"file://" + (dir / "folder").string()}, {}};
    for (const auto& urls : cases) {
        toasts.posted.clear();
        model->upload(urls);
        queue.runUntilIdle();
        EXPECT_EQ(toasts.posted, (std::vector<PostedToast>{{"Not uploaded", unreadable, true}}));
        EXPECT_EQ(messageOf(*model), unreadable);
        EXPECT_FALSE(model->busy());
    }
    EXPECT_TRUE(requestsTo("/upload").empty());
}

TEST_F(ModelUpload, UploadsWhatIsOnTheClipboard) {
    server.respond(200, limitsAnswer(1000));
    server.respond(201, filesAnswer({"shot.png"}));
    auto model = startModel();

    // The empty pasteboard is refused at once, with no queue run needed.
    model->uploadClipboard();
    EXPECT_EQ(
        toasts.posted.back(),
        (PostedToast{"Not uploaded",
                     "Nothing on the clipboard to upload. Copy an image or a file first.", true}));

    // An image is named after the model's clock.
    pasteboard.representations["image/png"] = "\x89PNG";
    model->uploadClipboard();
    queue.runUntilIdle();

    const std::string body = requestsTo("/upload").at(0).body;
    // A PNG image becomes a file named by Clipboard::name from the model's clock, not the real
    // time.
    EXPECT_NE(body.find("filename=\"" + Clipboard::name("png", clock.now()) + "\""),
              std::string::npos);
    // The link copied is the server's answer, shot.png, whatever the part was named.
    EXPECT_EQ(pasteboard.text(), storedUrl("shot.png"));
}

TEST_F(ModelUpload, AnswersTheTwoUploadNotifications) {
    server.respond(200, limitsAnswer(1000));
    server.respond(201, filesAnswer({"a.txt"}));
    auto model = startModel();

    // Anything but a list of URLs is not for the model: no upload, no toast.
    notifications.post(app::uploadFiles);
    notifications.post(app::uploadFiles, std::string(file("a.txt", "abc")));
    notifications.post(app::uploadFiles, std::vector<Payload>{{"a.txt", "abc"}});
    queue.runUntilIdle();
    EXPECT_TRUE(toasts.posted.empty());
    EXPECT_TRUE(requestsTo("/upload").empty());
    EXPECT_FALSE(model->message().has_value());

    notifications.post(app::uploadFiles, FileUrls{file("a.txt", "abc")});
    queue.runUntilIdle();
    EXPECT_EQ(toasts.posted.back(), uploadedOne);

    // The clipboard notification reaches the model's uploadClipboard, whose empty-clipboard
    // refusal is posted synchronously.
    notifications.post(app::uploadClipboard);
    EXPECT_EQ(toasts.posted.back().body,
              "Nothing on the clipboard to upload. Copy an image or a file first.");
}

TEST_F(ModelUpload, NotificationsAfterTheModelIsGoneDoNothing) {
    server.respond(200, limitsAnswer(1000));
    // The model is destroyed right after start, so neither notification finds a model to act on.
    startModel().reset();
    notifications.post(app::uploadClipboard);
    notifications.post(app::uploadFiles, FileUrls{file("a.txt", "abc")});
    queue.runUntilIdle();
    EXPECT_TRUE(toasts.posted.empty());
}

TEST_F(ModelUpload, ShowsProgressInWholePercent) {
    server.respond(200, limitsAnswer(1'000'000));
    server.respond(201, filesAnswer({"a.txt"}));
    auto model = startModel();
    model->upload(FileUrls{file("a.txt", std::string(200'000, 'x'))});
    queue.runUntilIdle();
    // The transfer's own reports end with everything sent.
    EXPECT_EQ(model->percent(), 100);
    // The tapped session kept the transfer's progress callback, so reports can be replayed by
    // hand.
    ASSERT_TRUE(session->lastProgress);

    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Fractions floor to whole percents: 0.999 is 99. At 100 the badge is an ellipsis and the
    // status says Finishing. NaN, negatives and -infinity count as 0, and anything above 1 counts
    // as 100.
    const struct {
        double fraction;
        int percent;
        std::string badge;
        std::string status;
    } cases[] = {
        {0.004, 0, "0%", "Uploading 0%"},
        {0.5, 50, "50%", "Uploading 50%"},
        {0.999, 99, "99%", "Uploading 99%"},
        {1.0, 100, "\u2026", "Finishing\u2026"},
        // Not fractions at all: held to the range.
        {std::nan(""), 0, "0%", "Uploading 0%"},
        {-0.5, 0, "0%", "Uploading 0%"},
        {1e300, 100, "\u2026", "Finishing\u2026"},
        {infinity, 100, "\u2026", "Finishing\u2026"},
        {-infinity, 0, "0%", "Uploading 0%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        // From another thread, as the transfer calls it; it only posts.
        std::thread transfer([&] { session->lastProgress(c.fraction); });
        transfer.join();
        queue.runUntilIdle();
        EXPECT_EQ(model->percent(), c.percent);
        EXPECT_EQ(model->badge(), c.badge);
        EXPECT_EQ(model->status(), c.status);
    }

    // The same whole percent again is no change.
    const int before = changes;
    // The last case left 0%, and 0.0001 floors to 0 again, so observers hear nothing.
    session->lastProgress(0.0001);
    queue.runUntilIdle();
    EXPECT_EQ(changes, before);

    // A report arriving after the model is gone finds nothing to update.
    const auto progress = session->lastProgress;
    // After the model is gone, the kept callback must be harmless when it runs.
    model.reset();
    progress(0.5);
    queue.runUntilIdle();
}

TEST_F(ModelUpload, EachUploadStartsFromNothing) {
    server.respond(200, limitsAnswer(1000));
    server.respond(201, filesAnswer({"a.txt"}));
    auto model = startModel();
    // Runs a full upload so progress is 100 and a message is shown before the next upload starts.
    model->upload(FileUrls{file("a.txt", "abc")});
    queue.runUntilIdle();
    ASSERT_EQ(model->percent(), 100);
    ASSERT_TRUE(model->message().has_value());

    // Starting again resets progress to 0 and clears the status line at once.
    model->upload(FileUrls{file("a.txt", "abc")});
    EXPECT_EQ(model->percent(), 0);
    EXPECT_EQ(model->message(), std::nullopt);
    EXPECT_TRUE(model->busy());
}

} // namespace
} // namespace pellix::testing
