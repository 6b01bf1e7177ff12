#pragma once

#include "PellixDava/model/UpdateFeed.hpp"

#include <string>

namespace pellix::app {

// A release offered to the user, with what this copy can do with it.
struct UpdateOffer {
    UpdateFeed feed;
    // "Version 1.4 (212)" of the running copy.
    std::string running;
    // A portable copy installs it; any other copy opens the download page.
    bool installs = false;

    bool operator==(const UpdateOffer&) const = default;
};

// The updater's own window, as the updater drives it. Each call replaces what it shows.
class UpdateView {
  public:
    virtual ~UpdateView() = default;

    virtual void showChecking() = 0;
    // "You're up to date." with the running version line.
    virtual void showUpToDate(const std::string& running) = 0;
    virtual void showUpdate(const UpdateOffer& offer) = 0;
    // The install running, `fraction` of the download done.
    virtual void showProgress(double fraction) = 0;
    // A heading and the sentence saying why.
    virtual void showFailure(const std::string& heading, const std::string& reason) = 0;
    // A message without a failure, such as who updates this copy.
    virtual void showNote(const std::string& text) = 0;
    virtual void close() = 0;
    virtual bool isShown() const = 0;
    // Raises the window and makes it the active one.
    virtual void activate() = 0;
};

} // namespace pellix::app
