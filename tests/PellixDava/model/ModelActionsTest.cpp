/*
 * Tests the model's user actions through ModelRig. It covers the status line's six-second life,
 * copying and opening links, toggling the login item, and deleting uploads. The rig's scripted
 * server answers in the order replies are set. So each test sets the start-up answer (public
 * limits without a key, account standing with one) before the replies for its own requests. The
 * tests then drive the fake queue to run the model's work and read the rig's fakes to see the
 * results.
 */
#include "tests/PellixDava/model/ModelRig.hpp"

#include <gtest/gtest.h>

namespace pellix::testing {
namespace {

using app::FileUrls;
using Status = app::LoginItem::Status;
using namespace std::chrono_literals;

class ModelActions : public ::testing::Test, public ModelRig {
  protected:
    // A model without a key, its public limits answered.
    std::shared_ptr<app::Model> anonymous() {
        // The model's first request without a key is the public limits query, so this answer must
        // be set before startModel.
        server.respond(200, limitsAnswer(1000));
        return startModel();
    }

    // An upload entry at the fixture server's /f/NAME with size 3 and no fourth field, stamped
    // with the fake clock's time.
    Upload entry(const std::string& name) const {
        return Upload{*Url::parse(storedUrl(name)), name, 3, std::nullopt, clock.now()};
    }
};

// Each text lives 6 seconds from its own say(); an older text's clearing leaves a newer one.
TEST_F(ModelActions, TheStatusLineLivesSixSecondsUnlessReplaced) {
    auto model = anonymous();

    // Trace: "first" at 0 s, "second" at 2 s. First's clearing fires at 6 s but finds other text.
    // At 7.99 s second is still shown. At 8.0 s, six seconds after its own say, it clears.
    model->say("first");
    queue.advance(2s);
    model->say("second");
    EXPECT_EQ(messageOf(*model), "second");
    queue.advance(4s);
    EXPECT_EQ(messageOf(*model), "second");
    queue.advance(1.99s);
    EXPECT_EQ(messageOf(*model), "second");
    queue.advance(0.01s);
    EXPECT_EQ(model->message(), std::nullopt);

    // The clearing compares texts: the same text said again goes when the first one does.
    model->say("again");
    // "again" is said at 8 s and again at 11 s. The 14 s clearing from the first say matches the
    // text and clears it, three seconds early for the second say.
    queue.advance(3s);
    model->say("again");
    queue.advance(3s);
    EXPECT_EQ(model->message(), std::nullopt);
}

TEST_F(ModelActions, CopiesALinkOrAMarkdownImageLinkWithTheNameAsItIs) {
    auto model = anonymous();
    const Upload upload = entry("my [draft] v2.png");

    model->copyMarkdown(upload);
    // The name goes into the alt text unescaped, brackets and all.
    EXPECT_EQ(pasteboard.text(), "![my [draft] v2.png](" + upload.url.text() + ")");
    EXPECT_EQ(messageOf(*model), "Markdown copied.");

    model->copyLink(upload);
    EXPECT_EQ(pasteboard.text(), upload.url.text());
    EXPECT_EQ(messageOf(*model), "Link copied.");
    EXPECT_TRUE(toasts.posted.empty());
}

TEST_F(ModelActions, OpensAnUploadAndTheAccountPage) {
    auto model = anonymous();

    model->open(entry("a.txt"));
    model->openAccount();

    // The account page is the service's /app path on the host the settings name.
    EXPECT_EQ(browser.opened, (std::vector<std::string>{storedUrl("a.txt"), server.url("/app")}));
}

TEST(ModelLoginItem, TogglesOffWhenEnabledAndOnFromEveryOtherStatus) {
    const struct {
        Status from;
        Status to;
    } cases[] = {
        {Status::enabled, Status::notRegistered},
        {Status::notRegistered, Status::enabled},
        {Status::requiresApproval, Status::enabled},
        {Status::notFound, Status::enabled},
    };
    // A fresh rig per case, because each case starts from its own login-item status.
    for (const auto& c : cases) {
        ModelRig rig;
        rig.server.respond(200, ModelRig::limitsAnswer(1000));
        auto model = rig.startModel();
        rig.loginItem.current = c.from;
        EXPECT_EQ(model->opensAtLogin(), c.from == Status::enabled);
        const int before = rig.changes;

        model->toggleOpensAtLogin();

        EXPECT_EQ(rig.loginItem.current, c.to);
        EXPECT_EQ(model->opensAtLogin(), c.to == Status::enabled);
        // Nothing of the model changed, yet the menu has to read the status again.
        EXPECT_EQ(rig.changes, before + 1);
        EXPECT_EQ(model->message(), std::nullopt);
    }
}

TEST_F(ModelActions, ALoginItemThatCannotBeChangedIsSaidWithoutAToast) {
    auto model = anonymous();
    // With failing set, the enable attempt is still counted, then reported only on the status
    // line.
    loginItem.failing = true;

    model->toggleOpensAtLogin();

    EXPECT_EQ(loginItem.enables, 1);
    EXPECT_EQ(messageOf(*model), "Could not change this. The autostart entry in "
                                 "~/.config/autostart could not be written.");
    EXPECT_TRUE(toasts.posted.empty());
}

TEST_F(ModelActions, DeletesOnTheServiceAndFromTheHistory) {
    // A stored key makes the start-up request a /stats check. So the first reply is a standing
    // answer and the 204 answers the delete.
    store().keyFile().write("plx_mine");
    store().remember({StoredFile{*Url::parse(storedUrl("a.txt")), "a.txt", 3, {}},
                      StoredFile{*Url::parse(storedUrl("b.txt")), "b.txt", 3, {}}},
                     clock.now());
    server.respond(200, standingAnswer({{}, {}, 0, 1000, {}, {}}));
    server.respond(204);
    auto model = startModel();
    ASSERT_EQ(model->history().size(), 2u);

    // The first history entry is a.txt, the first of the files remembered.
    model->deleteUpload(model->history()[0]);
    queue.runUntilIdle();

    const auto deletes = requestsTo("/f/a.txt");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].method, "DELETE");
    EXPECT_EQ(deletes[0].header("Authorization"), "Bearer plx_mine");
    ASSERT_EQ(model->history().size(), 1u);
    EXPECT_EQ(model->history()[0].name, "b.txt");
    // The model writes its trimmed history back to the store, which reads the same.
    EXPECT_EQ(store().history(clock.now()), model->history());
    EXPECT_EQ(messageOf(*model), "Deleted.");
    EXPECT_TRUE(toasts.posted.empty());
}

TEST_F(ModelActions, AFailedDeleteKeepsTheEntryForAnotherTry) {
    const std::string refusal = R"({"error":"That file is not yours."})";
    store().keyFile().write("plx_mine");
    store().remember({StoredFile{*Url::parse(storedUrl("a.txt")), "a.txt", 3, {}}}, clock.now());
    server.respond(200, standingAnswer({{}, {}, 0, 1000, {}, {}}));
    server.respond(403, refusal);
    server.respond(204);
    auto model = startModel();

    model->deleteUpload(model->history()[0]);
    queue.runUntilIdle();

    // The expected text is built with the same refusal helpers the uploader uses. A change in
    // their wording follows here automatically.
    const std::string reason = UploadError::refused(403, refusalReason(refusal, 403)).what();
    EXPECT_EQ(toasts.posted, (std::vector<PostedToast>{{"Could not delete", reason, true}}));
    EXPECT_EQ(messageOf(*model), reason);
    // The log keeps the reason out and writes <private> in its place.
    EXPECT_EQ(log.lines.back(), (LogLine{"upload", "Could not delete: <private>"}));
    ASSERT_EQ(model->history().size(), 1u);

    // Retrying the same entry sends the delete again, and the queued 204 reply now removes it.
    model->deleteUpload(model->history()[0]);
    queue.runUntilIdle();
    EXPECT_TRUE(model->history().empty());
}

// Without a key the uploader itself refuses, before anything is sent.
TEST_F(ModelActions, DeletingWithoutAKeySaysWhatTheUploaderSays) {
    store().remember({StoredFile{*Url::parse(storedUrl("a.txt")), "a.txt", 3, {}}}, clock.now());
    auto model = anonymous();

    model->deleteUpload(model->history()[0]);
    queue.runUntilIdle();

    EXPECT_EQ(
        toasts.posted.back(),
        (PostedToast{"Could not delete", "Deleting needs a key. Add one in Settings.", true}));
    // No request under /f/ at all: the uploader refuses before anything reaches the network.
    EXPECT_TRUE(requestsTo("/f/").empty());
    EXPECT_EQ(model->history().size(), 1u);
}

TEST_F(ModelActions, DeletesBesideARunningUpload) {
    store().keyFile().write("plx_mine");
    store().remember({StoredFile{*Url::parse(storedUrl("old.txt")), "old.txt", 3, {}}},
                     clock.now());
    server.respond(200, standingAnswer({{}, {}, 0, 1000, {}, {}}));
    // Replies in request order: the key check, the upload, then the delete.
    server.respond(201, filesAnswer({"new.txt"}));
    server.respond(204);
    auto model = startModel();

    model->upload(FileUrls{file("new.txt", "abc")});
    // Deleting while busy is allowed; only a second upload is refused with a toast.
    model->deleteUpload(model->history()[0]);
    EXPECT_TRUE(toasts.posted.empty()) << "a delete is no second upload";
    queue.runUntilIdle();

    EXPECT_EQ(requestsTo("/upload").size(), 1u);
    EXPECT_EQ(requestsTo("/f/old.txt").size(), 1u);
    ASSERT_EQ(model->history().size(), 1u);
    EXPECT_EQ(model->history()[0].name, "new.txt");
    EXPECT_EQ(toasts.posted, (std::vector<PostedToast>{{"Link copied.", "new.txt", false}}));
    EXPECT_EQ(pasteboard.text(), storedUrl("new.txt"));
    // The status line ends with the delete's message, the later of the two results applied.
    EXPECT_EQ(messageOf(*model), "Deleted.");
    EXPECT_FALSE(model->busy());
}

TEST_F(ModelActions, ObserversHearOfEveryChangeOfAPublishedField) {
    auto model = anonymous();
    int before = changes;
    // Four setters with new values give exactly four observer notifications, one each.
    model->setKey("plx_typed");
    model->setExpiresIn("1h");
    model->setSuggestKey(true);
    model->say("hello");
    EXPECT_EQ(changes, before + 4);

    // Setting what is already there changes nothing.
    before = changes;
    model->setKey("plx_typed");
    model->setSuggestKey(true);
    EXPECT_EQ(changes, before);

    // Six seconds after "hello", the status line clears, and that clearing is one more change.
    queue.advance(6s);
    EXPECT_EQ(changes, before + 1) << "the status line cleared";
}

} // namespace
} // namespace pellix::testing
