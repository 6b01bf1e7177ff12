#pragma once

#include "PellixKit/net/Uploader.hpp"

#include <functional>
#include <optional>
#include <string>

namespace pellix::app {

// How the model gets a fresh Uploader for each operation: the service's base URL and the
// stored key go in; the application's factory adds the shared HTTP session.
using UploaderFactory =
    std::function<Uploader(const Url& host, const std::optional<std::string>& key)>;

} // namespace pellix::app
