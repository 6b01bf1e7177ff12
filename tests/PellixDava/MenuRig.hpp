#pragma once

#include "CannedSession.hpp"
#include "HeldQueue.hpp"

#include "PellixDava/model/Model.hpp"
#include "PellixDava/model/Notifications.hpp"
#include "PellixKit/store/SettingsStore.hpp"
#include "tests/support/FakePasteboard.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/app/FakeBrowser.hpp"
#include "tests/support/app/FakeClock.hpp"
#include "tests/support/app/FakeLog.hpp"
#include "tests/support/app/FakeLoginItem.hpp"
#include "tests/support/app/FakeToastPoster.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellix::testing {

// A model over fakes for the menu and the tray item: settings in a temporary directory, a
// queue whose background work waits for the test, and an HTTP session without a network.
class MenuRig {
  public:
    static constexpr const char* host = "https://pellix.test/";

    SettingsStore store() const;
    std::shared_ptr<app::Model> makeModel();

    // An entry of the history as the store keeps it, with `left` to live from the clock's now.
    Upload upload(const std::string& name, const std::string& path,
                  std::optional<std::chrono::seconds> left) const;
    // Three entries, newest first: two with time left, one without an expiry.
    std::vector<Upload> threeUploads() const;
    // Answers the next upload with one stored file of this name.
    void answerUploadOf(const std::string& name);

    TempDir dir;
    HeldQueue queue;
    FakePasteboard pasteboard;
    FakeLoginItem loginItem;
    FakeBrowser browser;
    FakeToastPoster toasts;
    FakeLog log;
    FakeClock clock;
    app::Notifications notifications;
    std::shared_ptr<CannedSession> session = std::make_shared<CannedSession>();
};

} // namespace pellix::testing
