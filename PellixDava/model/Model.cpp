#include "PellixDava/model/Model.hpp"

#include "PellixDava/model/Outcome.hpp"
#include "PellixDava/model/Texts.hpp"
#include "PellixKit/clipboard/Clipboard.hpp"

#include <any>
#include <chrono>
#include <string_view>
#include <utility>

namespace pellix::app {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view category = "upload";
constexpr MainQueue::Duration statusLineLife = 6s;
constexpr MainQueue::Duration checkPause = 0.6s;

// Stores `value` and tells whether the field changed, so observers hear only of real changes.
template <typename T, typename Value> bool replace(T& field, Value&& value) {
    if (field == value) {
        return false;
    }
    field = std::forward<Value>(value);
    return true;
}

// Whole percent, truncated toward zero. Whatever is not a fraction from 0 to 1 (not a number,
// infinite, out of range) is held to 0..100.
int wholePercent(double fraction) {
    const double percent = fraction * 100;
    if (!(percent > 0)) {
        return 0;
    }
    if (percent >= 100) {
        return 100;
    }
    return static_cast<int>(percent);
}

// Spaces and tabs only: a line break the user typed stays.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

const char* nameOf(Limits::Tier tier) {
    switch (tier) {
    case Limits::Tier::anonymous:
        return "anonymous";
    case Limits::Tier::free:
        return "free";
    case Limits::Tier::paying:
        return "paying";
    }
    return "anonymous";
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i == 0 ? "" : std::string(separator)) + parts[i];
    }
    return text;
}

// A fresh client for one operation, from what is stored now.
Uploader storedUploader(const ModelPorts& ports) {
    return ports.makeUploader(ports.settings.host(), ports.settings.key());
}

} // namespace

Model::Model(ModelPorts ports) : ports_(std::move(ports)) {
    history_ = ports_.settings.history(ports_.clock.now());
    const auto stored = ports_.settings.key();
    keyState_ = stored ? KeyState::checking() : KeyState::anonymous();
    key_ = stored.value_or(std::string());
    expiresIn_ = ports_.settings.expiresIn();
}

std::shared_ptr<Model> Model::make(ModelPorts ports) {
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<Model> model(new Model(std::move(ports)));
    // Never removed, and weak: a notification arriving after the model is gone does nothing.
    model->ports_.notifications.observe(app::uploadClipboard,
                                        [weak = model->weak_from_this()](const std::any&) {
                                            if (const auto self = weak.lock()) {
                                                self->uploadClipboard();
                                            }
                                        });
    model->ports_.notifications.observe(app::uploadFiles,
                                        [weak = model->weak_from_this()](const std::any& object) {
                                            const auto* urls = std::any_cast<FileUrls>(&object);
                                            if (urls == nullptr) {
                                                return;
                                            }
                                            if (const auto self = weak.lock()) {
                                                self->upload(*urls);
                                            }
                                        });
    model->verify();
    return model;
}

void Model::setSuggestKey(bool value) {
    if (replace(suggestKey_, value)) {
        changed();
    }
}

void Model::setKey(std::string value) {
    if (replace(key_, std::move(value))) {
        changed();
    }
}

void Model::setExpiresIn(std::string value) {
    if (replace(expiresIn_, std::move(value))) {
        changed();
    }
}

std::string Model::badge() const {
    return Texts::badge(percent_);
}

std::string Model::status() const {
    return Texts::uploading(percent_);
}

bool Model::opensAtLogin() const {
    return ports_.loginItem.status() == LoginItem::Status::enabled;
}

bool Model::keyStored() const {
    return ports_.settings.key().has_value();
}

void Model::uploadClipboard() {
    auto payloads = Clipboard::anything(ports_.pasteboard, ports_.clock.now());
    if (payloads.empty()) {
        fail(std::string(Texts::nothingOnClipboard), Texts::notUploaded);
        return;
    }
    upload(payloads);
}

void Model::upload(const FileUrls& urls) {
    std::vector<Payload> payloads;
    for (const auto& url : urls) {
        if (auto payload = Clipboard::payload(std::string_view(url))) {
            payloads.push_back(std::move(*payload));
        }
    }
    if (payloads.empty()) {
        fail(std::string(Texts::onlyFiles), Texts::notUploaded);
        return;
    }
    upload(payloads);
}

void Model::upload(const std::vector<Payload>& payloads) {
    if (busy_) {
        fail(std::string(Texts::alreadyUploading), Texts::notUploaded);
        return;
    }
    ports_.log.write(category, "upload of " + std::to_string(payloads.size()) +
                                   " file(s), ceiling " + std::to_string(ceiling_.value_or(-1)) +
                                   ", tier " + nameOf(tier_));

    if (ceiling_ && !payloads.empty()) {
        // Of equal sizes the earliest is named.
        const Payload* largest = &payloads.front();
        for (const auto& payload : payloads) {
            if (payload.data.size() > largest->data.size()) {
                largest = &payload;
            }
        }
        const auto bytes = static_cast<std::int64_t>(largest->data.size());
        if (bytes > *ceiling_) {
            fail(Limits::tooLarge(largest->name, bytes, *ceiling_, tier_,
                                  Limits::appPage(ports_.settings.host())),
                 Texts::notUploaded);
            return;
        }
    }

    busy_ = true;
    changed();
    if (replace(percent_, 0)) {
        changed();
    }
    if (replace(message_, std::nullopt)) {
        changed();
    }

    // The stored expiry, not the one being edited in the form.
    const std::string stored = ports_.settings.expiresIn();
    const std::optional<std::string> expiresIn =
        stored.empty() ? std::nullopt : std::optional<std::string>(stored);
    const Uploader uploader = storedUploader(ports_);

    // Runs on the transfer's thread: it touches no field, it only posts the value.
    Progress onProgress = [weak = weak_from_this(), queue = &ports_.queue](double fraction) {
        const int percent = wholePercent(fraction);
        queue->post([weak, percent] {
            if (const auto self = weak.lock()) {
                if (replace(self->percent_, percent)) {
                    self->changed();
                }
            }
        });
    };

    // Shared, not copied along with the job: the bytes may be large.
    auto sent = std::make_shared<const std::vector<Payload>>(payloads);
    inBackground(
        ports_.queue,
        [uploader, sent, expiresIn, onProgress = std::move(onProgress)] {
            return uploader.upload(*sent, expiresIn, onProgress);
        },
        [self = shared_from_this()](const Outcome<std::vector<StoredFile>>& outcome) {
            if (!outcome.succeeded()) {
                self->fail(outcome.error(), Texts::notUploaded);
                self->busy_ = false;
                self->changed();
                return;
            }
            const auto& files = outcome.value();
            const auto& settings = self->ports_.settings;
            const Date now = self->ports_.clock.now();
            settings.remember(files, now);
            if (replace(self->history_, settings.history(now))) {
                self->changed();
            }

            std::vector<std::string> urls;
            std::vector<std::string> names;
            for (const auto& file : files) {
                urls.push_back(file.url.text());
                names.push_back(file.name);
            }
            Clipboard::put(joined(urls, "\n"), self->ports_.pasteboard);
            const std::string notice = Texts::linksCopied(files.size());
            self->say(notice);
            self->ports_.toasts.post(notice, joined(names, ", "), false);

            // Once per installation: the flag is kept with the settings.
            if (!settings.key() && !settings.askedAboutKey()) {
                settings.setAskedAboutKey(true);
                if (replace(self->suggestKey_, true)) {
                    self->changed();
                }
            }
            self->busy_ = false;
            self->changed();
        });
}

void Model::copyLink(const Upload& upload) {
    Clipboard::put(upload.url.text(), ports_.pasteboard);
    say(Texts::linksCopied(1));
}

void Model::copyMarkdown(const Upload& upload) {
    // The image form for every kind of file; the name goes in as it is.
    Clipboard::put("![" + upload.name + "](" + upload.url.text() + ")", ports_.pasteboard);
    say(std::string(Texts::markdownCopied));
}

void Model::open(const Upload& upload) {
    ports_.browser.open(upload.url);
}

void Model::deleteUpload(const Upload& upload) {
    // Runs beside an upload if there is one: busy guards uploads only.
    const Uploader uploader = storedUploader(ports_);
    inBackground(
        ports_.queue, [uploader, url = upload.url] { uploader.deleteFile(url); },
        [self = shared_from_this(), upload](const Outcome<std::monostate>& outcome) {
            if (!outcome.succeeded()) {
                self->fail(outcome.error(), Texts::couldNotDelete);
                return;
            }
            const Date now = self->ports_.clock.now();
            self->ports_.settings.forget(upload, now);
            if (replace(self->history_, self->ports_.settings.history(now))) {
                self->changed();
            }
            self->say(std::string(Texts::deleted));
        });
}

void Model::toggleOpensAtLogin() {
    auto& item = ports_.loginItem;
    const bool done = item.status() == LoginItem::Status::enabled ? item.disable() : item.enable();
    if (!done) {
        say(std::string(Texts::loginItemNotWritten));
        return;
    }
    // No field changed, but the menu shows the login item's status: it has to read it again.
    changed();
}

void Model::verify() {
    if (checking_) {
        *checking_ = true;
    }
    auto cancelled = std::make_shared<bool>(false);
    checking_ = cancelled;

    if (!ports_.settings.key()) {
        if (replace(keyState_, KeyState::anonymous())) {
            changed();
        }
        tier_ = Limits::Tier::anonymous;
        ceiling_ = std::nullopt;
        const Uploader uploader = storedUploader(ports_);
        inBackground(
            ports_.queue, [uploader] { return uploader.limits(); },
            [self = shared_from_this(), cancelled](const Outcome<PublicLimits>& outcome) {
                // A failure leaves no ceiling: uploads then go without a size test.
                if (outcome.succeeded() && !*cancelled) {
                    self->ceiling_ = outcome.value().maxFileAnonymous;
                }
            });
        return;
    }

    // Tier and ceiling keep their old values until the check ends.
    if (replace(keyState_, KeyState::checking())) {
        changed();
    }
    // Of several calls within the pause only the last one sends a request.
    ports_.queue.after(checkPause, [self = shared_from_this(), cancelled] {
        if (*cancelled) {
            return;
        }
        const Uploader uploader = storedUploader(self->ports_);
        inBackground(
            self->ports_.queue, [uploader] { return uploader.check(); },
            [self, cancelled](const Outcome<Standing>& outcome) {
                if (outcome.succeeded()) {
                    // Applied even when cancelled meanwhile: the newer check ends later and
                    // overwrites it.
                    const Standing& standing = outcome.value();
                    self->ceiling_ = standing.maxFile;
                    self->tier_ =
                        standing.retentionSeconds == 0 ? Limits::Tier::paying : Limits::Tier::free;
                    const auto retention = standing.retentionSeconds;
                    self->ports_.settings.setRetention(
                        retention && *retention >= 1
                            ? std::optional<double>(static_cast<double>(*retention))
                            : std::nullopt);
                    if (replace(self->keyState_, KeyState::good(self->describe(standing)))) {
                        self->changed();
                    }
                    return;
                }
                if (*cancelled) {
                    return;
                }
                self->ceiling_ = std::nullopt;
                if (replace(self->keyState_, KeyState::bad(outcome.error()))) {
                    self->changed();
                }
            });
    });
}

void Model::saveSettings() {
    try {
        // An empty key goes through as it is: the key file removes itself for it.
        ports_.settings.keyFile().write(trimmed(key_));
    } catch (const std::exception&) {
        // Not shown: the check that follows tells what key is in place.
    }
    ports_.settings.setExpiresIn(trimmed(expiresIn_));
    if (replace(history_, ports_.settings.history(ports_.clock.now()))) {
        changed();
    }
    verify();
}

void Model::openAccount() {
    ports_.browser.open(ports_.settings.host().appending("app"));
}

void Model::say(const std::string& text) {
    if (replace(message_, text)) {
        changed();
    }
    // Never cancelled: a newer text survives this clearing because it compares.
    ports_.queue.after(statusLineLife, [self = shared_from_this(), text] {
        if (self->message_ == text) {
            self->message_ = std::nullopt;
            self->changed();
        }
    });
}

void Model::observe(std::function<void()> observer) {
    observers_.push_back(std::move(observer));
}

void Model::fail(const std::string& message, std::string_view title) {
    ports_.log.write(category, std::string(title) + ": " + std::string(Log::redacted));
    say(message);
    ports_.toasts.post(std::string(title), message, true);
}

std::string Model::describe(const Standing& standing) const {
    std::vector<std::string> parts{std::string(Texts::keyWorks)};
    if (standing.bytes && standing.quotaBytes >= 1) {
        parts.push_back(Limits::humanSize(*standing.bytes) + " of " +
                        Limits::humanSize(standing.quotaBytes) + " used");
    }
    parts.push_back("up to " + Limits::humanSize(standing.maxFile) + " per file");
    return joined(parts, ". ") + ".";
}

void Model::changed() {
    // A copy: an observer may subscribe another one.
    const auto observers = observers_;
    for (const auto& observer : observers) {
        observer();
    }
}

} // namespace pellix::app
