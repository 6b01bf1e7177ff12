#pragma once

#include "pellix-server/HttpRefusal.hpp"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace httplib {
struct Response;
}

namespace pellix::server::Responses {

// {"error": sentence} with the status, and Retry-After when the refusal has one.
void refuse(httplib::Response& response, const HttpRefusal& refusal);
void json(httplib::Response& response, int status, const nlohmann::json& body);

} // namespace pellix::server::Responses
