#include "PellixKit/net/HttpSession.hpp"

#include "PellixKit/net/internal/CurlHttpSession.hpp"

namespace pellix {

std::shared_ptr<HttpSession> HttpSession::shared() {
    // Made on first use, thread-safely, and kept for the life of the process.
    static const std::shared_ptr<HttpSession> session = std::make_shared<CurlHttpSession>();
    return session;
}

} // namespace pellix
