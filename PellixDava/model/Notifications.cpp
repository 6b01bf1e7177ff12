#include "PellixDava/model/Notifications.hpp"

namespace pellix::app {

void Notifications::observe(const std::string& name, Observer observer) {
    observers_[name].push_back(std::move(observer));
}

void Notifications::post(const std::string& name, const std::any& object) const {
    const auto it = observers_.find(name);
    if (it == observers_.end()) {
        return;
    }
    // A copy, so an observer that subscribes another one does not invalidate the loop.
    const auto observers = it->second;
    for (const auto& observer : observers) {
        observer(object);
    }
}

} // namespace pellix::app
