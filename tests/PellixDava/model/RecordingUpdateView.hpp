#pragma once

#include "PellixDava/model/UpdateView.hpp"

#include <string>
#include <vector>

namespace pellix::testing {

// The update window as a list of what it was asked to show, one line per call:
// "checking", "up to date: Version 1.0 (1)", "update: 2.0 (20) installs", "progress 50",
// "failure: heading | reason", "note: text", "close", "activate".
class RecordingUpdateView : public app::UpdateView {
  public:
    void showChecking() override { record("checking", true); }
    void showUpToDate(const std::string& running) override {
        record("up to date: " + running, true);
    }
    void showUpdate(const app::UpdateOffer& offer) override {
        lastOffer = offer;
        record("update: " + offer.feed.version + " (" + offer.feed.build + ")" +
                   (offer.installs ? " installs" : " opens the page"),
               true);
    }
    void showProgress(double fraction) override {
        record("progress " + std::to_string(static_cast<int>(fraction * 100)), true);
    }
    void showFailure(const std::string& heading, const std::string& reason) override {
        record("failure: " + heading + " | " + reason, true);
    }
    void showNote(const std::string& text) override { record("note: " + text, true); }
    void close() override { record("close", false); }
    bool isShown() const override { return shown; }
    void activate() override { record("activate", true); }

    // The last call that changed what the window shows ("activate" only raises it).
    std::string lastShown() const {
        for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
            if (*call != "activate") {
                return *call;
            }
        }
        return {};
    }

    std::vector<std::string> calls;
    app::UpdateOffer lastOffer;
    bool shown = false;

  private:
    void record(std::string call, bool showsIt) {
        calls.push_back(std::move(call));
        shown = showsIt;
    }
};

} // namespace pellix::testing
