#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace pellix::app {

// Runs a job once on the next turn of the event loop, however often it was asked for in this
// one: several changes of the model in one go cause one redraw.
class CoalescedJob : public QObject {
    Q_OBJECT

  public:
    explicit CoalescedJob(std::function<void()> job, QObject* parent = nullptr);

    void request();
    bool pending() const { return timer_.isActive(); }

  private:
    std::function<void()> job_;
    QTimer timer_;
};

} // namespace pellix::app
