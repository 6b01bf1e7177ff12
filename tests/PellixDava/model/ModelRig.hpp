#pragma once

#include "PellixDava/model/Model.hpp"
#include "PellixKit/store/SettingsStore.hpp"
#include "tests/PellixDava/model/TappedSession.hpp"
#include "tests/support/FakePasteboard.hpp"
#include "tests/support/FixtureServer.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/app/FakeBrowser.hpp"
#include "tests/support/app/FakeClock.hpp"
#include "tests/support/app/FakeLog.hpp"
#include "tests/support/app/FakeLoginItem.hpp"
#include "tests/support/app/FakeMainQueue.hpp"
#include "tests/support/app/FakeToastPoster.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::testing {

// A model over fakes of every port but the network: its uploader is the real one, talking
// to a scripted loopback server, and its settings live in a temporary directory. The server
// answers in the order its replies were set, so a test sets them all before the model starts.
class ModelRig {
  public:
    // The store the model is given; a second call gives the same places.
    SettingsStore store() const;
    // A model as the application builds it, counting the changes its observers hear of.
    std::shared_ptr<app::Model> makeModel();
    // The same, once the requests it starts with have been answered.
    std::shared_ptr<app::Model> startModel();

    // The service's answers.
    static std::string limitsAnswer(std::int64_t maxFileAnonymous);
    static std::string standingAnswer(const Standing& standing);
    // One stored file per name, at the server's /f/NAME.
    std::string filesAnswer(const std::vector<std::string>& names) const;
    std::string storedUrl(const std::string& name) const;

    // A file of `bytes` in the temporary directory, as a file:// URL.
    std::string file(const std::string& name, const std::string& bytes) const;
    // The requests whose target starts with `path`, in order.
    std::vector<RecordedRequest> requestsTo(std::string_view path) const;
    // The model's status line, or "(none)".
    static std::string messageOf(const app::Model& model);

    TempDir dir;
    FixtureServer server;
    // The service the settings name: the fixture server unless a test sets another.
    std::optional<std::string> host;
    std::shared_ptr<TappedSession> session = std::make_shared<TappedSession>();
    FakeMainQueue queue;
    FakePasteboard pasteboard;
    FakeLoginItem loginItem;
    FakeBrowser browser;
    FakeToastPoster toasts;
    FakeLog log;
    FakeClock clock;
    app::Notifications notifications;
    int changes = 0;
};

} // namespace pellix::testing
