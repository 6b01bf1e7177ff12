#pragma once

#include "pellix-server/HttpAnswer.hpp"
#include "pellix-server/HttpRefusal.hpp"

#include <nlohmann/json_fwd.hpp>

namespace pellix::server::Responses {

// {"error": sentence} with the status, and Retry-After when the refusal has one.
HttpAnswer refusal(const HttpRefusal& refusal);
HttpAnswer json(int status, const nlohmann::json& body);

} // namespace pellix::server::Responses
