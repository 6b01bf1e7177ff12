/*
 * Resolves the service's base URL from PELLIX_HOST, or from the built-in default when unset, and
 * rejects anything that is not an http or https URL.
 */
#include "PellixKit/Settings.hpp"

#include <cstdlib>

#ifndef PELLIX_DEFAULT_HOST
#define PELLIX_DEFAULT_HOST "http://127.0.0.1:8790/"
#endif

namespace pellix::Settings {

InvalidHost::InvalidHost(const std::string& value)
    : std::runtime_error("PELLIX_HOST is not an http or https URL: " + value), value_(value) {}

Url hostFrom(const char* override) {
    const char* text = override != nullptr ? override : PELLIX_DEFAULT_HOST;
    const auto url = Url::parse(text);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) {
        throw InvalidHost(text);
    }
    return *url;
}

const Url& host() {
    // Read once: every caller in a process talks to the same service.
    static const Url value = hostFrom(std::getenv("PELLIX_HOST"));
    return value;
}

} // namespace pellix::Settings
