#pragma once

#include "PellixDava/model/Identity.hpp"

#include <QDBusConnection>

#include <optional>
#include <string>

// A start with --upload: the items go to the running application's Service, which the bus
// starts when none runs and a service file names the program.
namespace pellix::app::UploadRequest {

// The application's answer: "" when it took the items, else the error's text. Nothing when no
// instance runs and the bus cannot start one (no bus, no service file, the program gone).
std::optional<std::string> send(const QDBusConnection& connection, const FileUrls& urls);

} // namespace pellix::app::UploadRequest
