/*
 * Drives the update flow on the main queue. make starts a self-renewing timer when there is a
 * feed. check fetches and parses the feed on a worker, and checked, back on the main queue,
 * compares versions and offers a newer release. The window's buttons then act on the remembered
 * offer in offered_. setBusy owns the checking and installing flags and tells observers when the
 * menu's availability flips. Timers and progress hold weak pointers, so they never keep the
 * updater alive, while background completions hold a strong one until their result arrives.
 */
#include "PellixDava/model/Updates.hpp"

#include "PellixDava/model/AppVersion.hpp"
#include "PellixDava/model/Outcome.hpp"
#include "PellixDava/model/PortableInstall.hpp"
#include "PellixDava/model/Texts.hpp"
#include "PellixDava/model/UpdateError.hpp"

#include <atomic>
#include <system_error>

namespace pellix::app {

namespace {

// Tag on every log line this updater writes.
constexpr std::string_view category = "update";

// How the user's choice to skip a release is stored.
std::string skipKey(const UpdateFeed& feed) {
    // For example "1.4.2 (212)"; the same text also names releases in log lines.
    return feed.version + " (" + feed.build + ")";
}

ReleaseVersion runningVersion(const UpdateSource& source) {
    try {
        return ReleaseVersion::parse(source.version, source.build);
    } catch (const UpdateError&) {
        // A version this build cannot read counts as a development build's.
        return ReleaseVersion::parse("", "");
    }
}

// An exception's message loses a trailing period so the sentence ends with exactly one, and a 404
// gives "…the server answered 404." Errors from UpdateFeed::parse pass through unchanged.
UpdateFeed fetchFeed(HttpSession& session, const std::string& address) {
    HttpResponse response;
    try {
        response = session.data(HttpRequest{"GET", address, {}});
    } catch (const std::exception& error) {
        std::string detail = error.what();
        if (!detail.empty() && detail.back() == '.') {
            detail.pop_back();
        }
        throw UpdateError("The update information could not be fetched: " + detail + ".");
    }
    if (response.status != 200) {
        throw UpdateError("The update information could not be fetched: the server answered " +
                          std::to_string(response.status) + ".");
    }
    return UpdateFeed::parse(response.body);
}

} // namespace

UpdateSource UpdateSource::built() {
    // PELLIX_UPDATE_FEED and PELLIX_UPDATE_KEY come from the build, empty unless configured.
    return UpdateSource{PELLIX_UPDATE_FEED, PELLIX_UPDATE_KEY, PELLIX_VERSION_TEXT,
                        PELLIX_BUILD_TEXT};
}

// Uses new because the constructor is private. The shared_ptr must own the object before schedule
// runs, since weak_from_this is empty until then.
std::shared_ptr<Updates> Updates::make(UpdatesPorts ports) {
    std::shared_ptr<Updates> updates(new Updates(std::move(ports)));
    // A copy that a package manager updates is never checked on a schedule.
    if (!updates->ports_.source.feed.empty()) {
        updates->schedule(firstCheck);
    }
    return updates;
}

// ports_ is declared before running_, so it is already filled when runningVersion reads
// ports_.source; the moved-from parameter is never read.
Updates::Updates(UpdatesPorts ports)
    : ports_(std::move(ports)), running_(runningVersion(ports_.source)) {}

bool Updates::canCheckForUpdates() const {
    return !checking_ && !installing_;
}

void Updates::checkForUpdates() {
    check(Origin::user);
}

void Updates::observe(std::function<void()> observer) {
    observers_.push_back(std::move(observer));
}

bool Updates::shouldHandleShowingScheduledUpdate(const UpdateFeed&, bool) const {
    return true;
}

// Posting defers the activation until the current job ends, so the window is raised after it has
// shown the offer.
void Updates::willHandleShowingUpdate(bool, const UpdateFeed&) {
    ports_.queue.post([weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->ports_.view.activate();
        }
    });
}

// Rescheduling before checking keeps the daily chain going even when check returns early because a
// user check is still running.
void Updates::schedule(MainQueue::Duration delay) {
    ports_.queue.after(delay, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            // The next one is due a day on, whatever comes of this one.
            self->schedule(checkInterval);
            self->check(Origin::scheduled);
        }
    });
}

void Updates::check(Origin origin) {
    // Only a user request gets here, since make schedules no checks without a feed.
    if (ports_.source.feed.empty()) {
        ports_.view.showNote(std::string(Texts::updatedByPackageManager));
        ports_.view.activate();
        return;
    }
    // A request made while a check or install runs is dropped without a word.
    if (!canCheckForUpdates()) {
        return;
    }
    setBusy(true, false);
    if (origin == Origin::user) {
        ports_.view.showChecking();
        ports_.view.activate();
    }
    // The worker copies the session pointer and the address and touches no member. The completion
    // converts the Outcome into either a failure text or a feed.
    inBackground(
        ports_.queue,
        [session = ports_.session, address = ports_.source.feed] {
            return fetchFeed(*session, address);
        },
        [self = shared_from_this(), origin](const Outcome<UpdateFeed>& outcome) {
            self->checked(origin, outcome.succeeded() ? std::string() : outcome.error(),
                          outcome.succeeded() ? std::optional(outcome.value()) : std::nullopt);
        });
}

void Updates::checked(Origin origin, const std::string& failure,
                      const std::optional<UpdateFeed>& feed) {
    // Busy is cleared first, so the menu is enabled again whatever the result.
    setBusy(false, false);
    const bool user = origin == Origin::user;
    if (!feed) {
        ports_.log.write(category, "Update check failed: " + failure);
        if (user) {
            failed(std::string(Texts::updateCheckFailed), failure);
        }
        return;
    }
    // A feed release equal to the running one counts as up to date, and a scheduled check stays
    // silent about it.
    if (!(ReleaseVersion::parse(feed->version, feed->build) > running_)) {
        if (user) {
            ports_.view.showUpToDate(
                AppVersion::textFor(ports_.source.version, ports_.source.build));
        }
        return;
    }
    // Skipped releases are only filtered here, so a check the user starts still offers them.
    // firstScheduled_ drops after the first scheduled check that finds a newer release, whether it
    // speaks or not.
    if (!user) {
        // Gentle: a skipped release stays quiet, and so does a window already in use.
        if (ports_.settings.skippedUpdate() == skipKey(*feed) || ports_.view.isShown() ||
            !shouldHandleShowingScheduledUpdate(*feed, firstScheduled_)) {
            firstScheduled_ = false;
            return;
        }
        firstScheduled_ = false;
    }
    offered_ = feed;
    ports_.log.write(category, "Offering " + skipKey(*feed));
    willHandleShowingUpdate(true, *feed);
    // installs is true only for a portable copy, which has a location.
    ports_.view.showUpdate(
        UpdateOffer{*feed, AppVersion::textFor(ports_.source.version, ports_.source.build),
                    ports_.location.has_value()});
}

void Updates::installUpdate() {
    // Ignored without an offer or while busy; a copy with no location opens the download page
    // instead.
    if (!offered_ || !canCheckForUpdates()) {
        return;
    }
    if (!ports_.location) {
        openDownloadPage();
        return;
    }
    setBusy(false, true);
    ports_.view.showProgress(0);
    // Progress arrives on the worker; only whole percents that moved reach the main queue.
    auto shown = std::make_shared<std::atomic<int>>(0);
    const Progress progress = [weak = weak_from_this(), shown,
                               &queue = ports_.queue](double fraction) {
        const int percent = static_cast<int>(fraction * 100);
        if (shown->exchange(percent) == percent) {
            return;
        }
        queue.post([weak, fraction] {
            if (const auto self = weak.lock(); self && self->installing_) {
                self->ports_.view.showProgress(fraction);
            }
        });
    };
    inBackground(
        ports_.queue,
        [session = ports_.session, feed = *offered_, key = ports_.source.publicKey,
         location = *ports_.location, running = running_, progress] {
            return PortableInstall::install(*session, feed, key, location, running, progress);
        },
        [self = shared_from_this()](const Outcome<PortableInstall::Installed>& outcome) {
            if (!outcome.succeeded()) {
                self->ports_.log.write(category, "Update not installed: " + outcome.error());
                self->setBusy(false, false);
                self->failed(std::string(Texts::updateNotInstalled), outcome.error());
                return;
            }
            const auto& installed = outcome.value();
            std::error_code ignored;
            // The previous copy goes to the trash, or is deleted if that fails; errors while
            // deleting are ignored.
            if (!self->ports_.trash(installed.previous)) {
                std::filesystem::remove_all(installed.previous, ignored);
            }
            std::filesystem::remove_all(installed.scratch, ignored);
            self->ports_.log.write(category, "Installed " + skipKey(*self->offered_));
            // Busy until the end: this run is over.
            if (self->ports_.relaunch) {
                self->ports_.relaunch(installed.executable);
            }
            if (self->ports_.quit) {
                self->ports_.quit();
            }
        });
}

void Updates::skipThisVersion() {
    // The key is compared in checked on later scheduled checks.
    if (offered_) {
        ports_.settings.setSkippedUpdate(skipKey(*offered_));
    }
    offered_.reset();
    ports_.view.close();
}

void Updates::remindMeLater() {
    offered_.reset();
    ports_.view.close();
}

void Updates::openDownloadPage() {
    if (offered_) {
        // An empty page falls back to the file's url. If the address fails to parse, nothing
        // opens, but the window still closes.
        if (const auto page = Url::parse(offered_->page.empty() ? offered_->url : offered_->page)) {
            ports_.browser.open(*page);
        }
    }
    ports_.view.close();
}

// Observers hear only a change in canCheckForUpdates: going from idle to installing notifies them,
// but clearing an already clear state does not.
void Updates::setBusy(bool checking, bool installing) {
    const bool before = canCheckForUpdates();
    checking_ = checking;
    installing_ = installing;
    if (canCheckForUpdates() != before) {
        // A copy: an observer may subscribe another one.
        const auto observers = observers_;
        for (const auto& observer : observers) {
            observer();
        }
    }
}

void Updates::failed(const std::string& heading, const std::string& reason) {
    ports_.view.showFailure(heading, reason);
    ports_.view.activate();
}

} // namespace pellix::app
