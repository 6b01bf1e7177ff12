/*
 * Builds JSON answers: json sets the status and the dumped body as application/json, and refusal
 * puts an HttpRefusal's sentence in it, adding its Retry-After seconds when present.
 */
#include "pellix-server/Responses.hpp"

#include <nlohmann/json.hpp>

namespace pellix::server::Responses {

HttpAnswer refusal(const HttpRefusal& refused) {
    HttpAnswer answer = json(refused.status(), nlohmann::json{{"error", refused.what()}});
    if (refused.retryAfter()) {
        answer.setHeader("Retry-After", std::to_string(*refused.retryAfter()));
    }
    return answer;
}

HttpAnswer json(int status, const nlohmann::json& body) {
    HttpAnswer answer;
    answer.status = status;
    answer.setBody(body.dump(), "application/json");
    return answer;
}

} // namespace pellix::server::Responses
