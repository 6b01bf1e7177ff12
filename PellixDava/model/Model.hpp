#pragma once

#include "PellixDava/model/Browser.hpp"
#include "PellixDava/model/Identity.hpp"
#include "PellixDava/model/KeyState.hpp"
#include "PellixDava/model/Log.hpp"
#include "PellixDava/model/LoginItem.hpp"
#include "PellixDava/model/MainQueue.hpp"
#include "PellixDava/model/Notifications.hpp"
#include "PellixDava/model/ToastPoster.hpp"
#include "PellixDava/model/UploaderFactory.hpp"
#include "PellixKit/base/Clock.hpp"
#include "PellixKit/clipboard/Pasteboard.hpp"
#include "PellixKit/clipboard/Payload.hpp"
#include "PellixKit/records/Limits.hpp"
#include "PellixKit/records/Upload.hpp"
#include "PellixKit/store/SettingsStore.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::app {

// Everything the model needs from outside; each a small port with a fake in the tests.
struct ModelPorts {
    SettingsStore settings;
    MainQueue& queue;
    Pasteboard& pasteboard;
    LoginItem& loginItem;
    Browser& browser;
    ToastPoster& toasts;
    Log& log;
    const Clock& clock;
    Notifications& notifications;
    UploaderFactory makeUploader;
};

// The application's one observable state: every upload passes through it, one at a time.
// Everything runs on the main queue; only the upload's progress callback runs elsewhere, and
// it only posts a job.
class Model : public std::enable_shared_from_this<Model> {
  public:
    // Builds the state from the settings, subscribes to the two upload notifications and
    // starts verify().
    static std::shared_ptr<Model> make(ModelPorts ports);

    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Published fields; observers are told after each change.
    bool busy() const { return busy_; }
    int percent() const { return percent_; }
    const std::vector<Upload>& history() const { return history_; }
    const std::optional<std::string>& message() const { return message_; }
    bool suggestKey() const { return suggestKey_; }
    void setSuggestKey(bool value);
    const KeyState& keyState() const { return keyState_; }
    // The key and expiry as edited in the settings form; only saveSettings() stores them.
    const std::string& key() const { return key_; }
    void setKey(std::string value);
    const std::string& expiresIn() const { return expiresIn_; }
    void setExpiresIn(std::string value);

    // Not published.
    std::optional<std::int64_t> ceiling() const { return ceiling_; }
    Limits::Tier tier() const { return tier_; }

    // "57%", or "…" from 100 on.
    std::string badge() const;
    // "Uploading 57%", or "Finishing…" from 100 on.
    std::string status() const;

    // Read by the menu at each rebuild, not observed.
    bool opensAtLogin() const;
    bool keyStored() const;

    void uploadClipboard();
    void upload(const FileUrls& urls);
    void copyLink(const Upload& upload);
    void copyMarkdown(const Upload& upload);
    void open(const Upload& upload);
    void deleteUpload(const Upload& upload);
    void toggleOpensAtLogin();
    void verify();
    void saveSettings();
    void openAccount();
    void say(const std::string& text);

    // Called after any published field changes, and after the login item was toggled.
    void observe(std::function<void()> observer);

  private:
    explicit Model(ModelPorts ports);

    void upload(const std::vector<Payload>& payloads);
    void fail(const std::string& message, std::string_view title);
    std::string describe(const Standing& standing) const;
    void changed();

    ModelPorts ports_;
    bool busy_ = false;
    int percent_ = 0;
    std::vector<Upload> history_;
    std::optional<std::string> message_;
    bool suggestKey_ = false;
    KeyState keyState_;
    std::optional<std::int64_t> ceiling_;
    Limits::Tier tier_ = Limits::Tier::anonymous;
    std::shared_ptr<bool> checking_;
    std::string key_;
    std::string expiresIn_;
    std::vector<std::function<void()>> observers_;
};

} // namespace pellix::app
