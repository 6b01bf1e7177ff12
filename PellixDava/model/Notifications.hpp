#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pellix::app {

// The process-wide notification centre: named notifications with an optional object,
// delivered synchronously to every observer, on the thread that posts (the main thread).
class Notifications {
  public:
    using Observer = std::function<void(const std::any& object)>;

    void observe(const std::string& name, Observer observer);
    void post(const std::string& name, const std::any& object = {}) const;

  private:
    std::map<std::string, std::vector<Observer>> observers_;
};

} // namespace pellix::app
