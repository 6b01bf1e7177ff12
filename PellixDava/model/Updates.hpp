#pragma once

#include "PellixDava/model/Browser.hpp"
#include "PellixDava/model/Log.hpp"
#include "PellixDava/model/MainQueue.hpp"
#include "PellixDava/model/ReleaseVersion.hpp"
#include "PellixDava/model/UpdateActions.hpp"
#include "PellixDava/model/UpdateView.hpp"
#include "PellixDava/model/Updater.hpp"
#include "PellixKit/net/HttpSession.hpp"
#include "PellixKit/store/SettingsStore.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellix::app {

// Where updates come from and what is running, fixed when the program is built.
struct UpdateSource {
    // The feed's address; empty when this copy is updated by a package manager.
    std::string feed;
    // The Ed25519 public key releases are signed with, base64.
    std::string publicKey;
    std::string version;
    std::string build;

    // The values this build was configured with.
    static UpdateSource built();
};

struct UpdatesPorts {
    MainQueue& queue;
    std::shared_ptr<HttpSession> session;
    SettingsStore settings;
    UpdateView& view;
    Browser& browser;
    Log& log;
    UpdateSource source;
    // The portable copy (its folder, or its AppImage file); none for a copy that a package
    // manager installed or that runs from the build tree.
    std::optional<std::filesystem::path> location;
    // Starts the given program as the next run of this application.
    std::function<void(std::filesystem::path executable)> relaunch;
    // Moves a file or folder into the desktop's trash; false when it could not.
    std::function<bool(const std::filesystem::path&)> trash;
    // Ends this run.
    std::function<void()> quit;
};

// The application's updater: checks the feed a minute after start and then daily, on
// request from the menu, and installs over a portable copy. Lives for the whole run.
//
// Scheduled checks are gentle: they speak only when they find a release the user has not
// skipped, never about a failure or about being up to date, and they leave the window alone
// while it shows anything. When they do speak the window is raised once, after the job that
// found the release, in the same way as for a check the user started.
class Updates final : public Updater,
                      public UpdateActions,
                      public std::enable_shared_from_this<Updates> {
  public:
    static constexpr std::chrono::seconds firstCheck{60};
    static constexpr std::chrono::hours checkInterval{24};

    // Made with its scheduled checks started (none without a feed).
    static std::shared_ptr<Updates> make(UpdatesPorts ports);

    Updates(const Updates&) = delete;
    Updates& operator=(const Updates&) = delete;

    // False while a check or an install runs.
    bool canCheckForUpdates() const override;
    // A check the user asked for: the window shows whatever comes of it.
    void checkForUpdates() override;
    void observe(std::function<void()> observer) override;

    // The answers the window's driver asks for.
    bool supportsGentleScheduledUpdateReminders() const { return true; }
    // The updater's own window shows every scheduled update, whatever the focus.
    bool shouldHandleShowingScheduledUpdate(const UpdateFeed& update, bool immediateFocus) const;
    // The application comes to the front before the window shows, whatever the arguments.
    void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateFeed& update);

    void installUpdate() override;
    void skipThisVersion() override;
    void remindMeLater() override;
    void openDownloadPage() override;

  private:
    explicit Updates(UpdatesPorts ports);

    enum class Origin { user, scheduled };

    void schedule(MainQueue::Duration delay);
    void check(Origin origin);
    void checked(Origin origin, const std::string& failure, const std::optional<UpdateFeed>& feed);
    void setBusy(bool checking, bool installing);
    void failed(const std::string& heading, const std::string& reason);

    UpdatesPorts ports_;
    ReleaseVersion running_;
    bool checking_ = false;
    bool installing_ = false;
    bool firstScheduled_ = true;
    std::optional<UpdateFeed> offered_;
    std::vector<std::function<void()>> observers_;
};

} // namespace pellix::app
