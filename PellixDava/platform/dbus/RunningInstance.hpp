#pragma once

#include "PellixDava/model/Identity.hpp"

#include <QDBusConnection>

#include <optional>
#include <string>

// Requests from a later start to the instance that owns the application's name. Each passes
// on the activation token this process was started with, so that the instance may raise a
// window, and gives the error's text when the instance did not take the request.
namespace pellix::app::RunningInstance {

std::optional<std::string> activate(QDBusConnection connection);
std::optional<std::string> open(QDBusConnection connection, const FileUrls& urls);
std::optional<std::string> activateAction(QDBusConnection connection, const std::string& name);

} // namespace pellix::app::RunningInstance
