#pragma once

namespace pellix::app {

// What the update window's buttons ask of the updater.
class UpdateActions {
  public:
    virtual ~UpdateActions() = default;
    virtual void installUpdate() = 0;
    virtual void skipThisVersion() = 0;
    virtual void remindMeLater() = 0;
    virtual void openDownloadPage() = 0;
};

} // namespace pellix::app
