#include "pellix-server/Responses.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace pellix::server::Responses {

void refuse(httplib::Response& response, const HttpRefusal& refusal) {
    if (refusal.retryAfter()) {
        response.set_header("Retry-After", std::to_string(*refusal.retryAfter()));
    }
    json(response, refusal.status(), nlohmann::json{{"error", refusal.what()}});
}

void json(httplib::Response& response, int status, const nlohmann::json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

} // namespace pellix::server::Responses
