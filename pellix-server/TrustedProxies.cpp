/*
 * Parses a list of trusted proxy networks and uses it to find the client address of a request.
 * Every address is held as 16 bytes, with IPv4 mapped into ::ffff:0:0/96 and its prefix raised by
 * 96, so one bitwise comparison serves both families. clientOf believes forwarding headers only
 * when the direct peer is trusted, then walks the hops from nearest to farthest and stops at the
 * first one it does not trust.
 */
#include "pellix-server/TrustedProxies.hpp"

#include "PellixKit/base/Ascii.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <stdexcept>

namespace pellix::server {

namespace {

using Ascii::trimmed;

// Splits on every separator and trims each piece; empty pieces are kept, so "a,,b" gives three
// parts and an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = text.find(separator);
        parts.push_back(trimmed(text.substr(0, at)));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

// One forwarded node as sent: "1.2.3.4", "1.2.3.4:80", "[::1]", "[::1]:80", "::1", or
// Forwarded's quoted forms of those.
std::string_view hostOf(std::string_view node) {
    node = trimmed(node);
    // Forwarded allows quoting a node, so the surrounding quotes are stripped first.
    if (node.size() >= 2 && node.front() == '"' && node.back() == '"') {
        node = node.substr(1, node.size() - 2);
    }
    if (!node.empty() && node.front() == '[') {
        const auto close = node.find(']');
        // A bracketed IPv6 host ends at ']', which drops any port; a missing ']' gives an empty
        // host, which address() rejects.
        return close == std::string_view::npos ? std::string_view{} : node.substr(1, close - 1);
    }
    if (node.find(':') == node.rfind(':') && node.find(':') != std::string_view::npos) {
        return node.substr(0, node.find(':'));
    }
    return node;
}

// The for= nodes of every Forwarded element, in order.
std::vector<std::string_view> forwardedFor(std::string_view header) {
    std::vector<std::string_view> nodes;
    for (const auto element : split(header, ',')) {
        for (const auto pair : split(element, ';')) {
            const auto equals = pair.find('=');
            if (equals != std::string_view::npos &&
                Ascii::equalsIgnoringCase(trimmed(pair.substr(0, equals)), "for")) {
                // The value is kept raw, quotes included; hostOf strips them later.
                nodes.push_back(pair.substr(equals + 1));
            }
        }
    }
    return nodes;
}

bool within(const TrustedProxies::Address& address, const TrustedProxies::Network& network) {
    int bits = network.prefix;
    for (std::size_t index = 0; index < address.size() && bits > 0; ++index, bits -= 8) {
        const int mask = bits >= 8 ? 0xFF : (0xFF << (8 - bits)) & 0xFF;
        if ((address[index] & mask) != (network.address[index] & mask)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<TrustedProxies::Address> TrustedProxies::address(std::string_view text) {
    // inet_pton needs a null-terminated string, which a string_view does not promise.
    const std::string copy(text);
    Address result{};
    in_addr v4{};
    if (::inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
        result[10] = 0xFF;
        result[11] = 0xFF;
        const auto* bytes = reinterpret_cast<const unsigned char*>(&v4.s_addr);
        std::copy(bytes, bytes + 4, result.begin() + 12);
        return result;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, copy.c_str(), &v6) == 1) {
        std::copy(v6.s6_addr, v6.s6_addr + 16, result.begin());
        return result;
    }
    return std::nullopt;
}

TrustedProxies TrustedProxies::parse(std::string_view list) {
    TrustedProxies proxies;
    for (const auto part : split(list, ',')) {
        const auto slash = part.find('/');
        const auto host = address(part.substr(0, slash));
        // An entry counts as IPv4 only when it parsed and its address part has no colon; its
        // prefix limit is then 32, otherwise 128.
        const bool v4 = host && part.substr(0, slash).find(':') == std::string_view::npos;
        const int most = v4 ? 32 : 128;
        int prefix = most;
        if (slash != std::string_view::npos) {
            const auto digits = part.substr(slash + 1);
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
            // Trailing characters, an empty prefix after '/', or a number out of int range all
            // give -1, so the check below refuses the entry.
            if (error != std::errc{} || end != digits.data() + digits.size() || digits.empty()) {
                prefix = -1;
            }
        }
        // An empty entry, as from a trailing comma or an empty list, fails to parse and is refused
        // as well.
        if (!host || prefix < 0 || prefix > most) {
            throw std::invalid_argument("--trust-proxy takes networks such as 10.0.0.0/8 or "
                                        "::1/128, not \"" +
                                        std::string(part) + "\"");
        }
        proxies.networks_.push_back(Network{*host, v4 ? prefix + 96 : prefix});
    }
    return proxies;
}

bool TrustedProxies::trusts(std::string_view text) const {
    const auto parsed = address(text);
    if (!parsed) {
        return false;
    }
    for (const Network& network : networks_) {
        if (within(*parsed, network)) {
            return true;
        }
    }
    return false;
}

std::string TrustedProxies::clientOf(const HttpRequest& request) const {
    // An untrusted peer is itself the client, and its forwarding headers are ignored.
    if (!trusts(request.remoteAddress)) {
        return request.remoteAddress;
    }
    std::vector<std::string_view> nodes;
    const auto forwarded = request.headersNamed("X-Forwarded-For");
    for (const auto& header : forwarded) {
        for (const auto node : split(header, ',')) {
            nodes.push_back(node);
        }
    }
    const auto standard = request.headersNamed("Forwarded");
    // X-Forwarded-For takes precedence: Forwarded is read only when no X-Forwarded-For header is
    // present. Repeated headers are joined in the order received.
    if (forwarded.empty()) {
        for (const auto& header : standard) {
            for (const auto node : forwardedFor(header)) {
                nodes.push_back(node);
            }
        }
    }
    // Every hop trusted: the one farthest away is the best there is.
    std::string_view chosen = nodes.empty() ? std::string_view{} : hostOf(nodes.front());
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
        const auto host = hostOf(*node);
        if (!trusts(host)) {
            chosen = host;
            break;
        }
    }
    // A node that is not an address (such as "unknown") says nothing usable.
    return address(chosen) ? std::string(chosen) : request.remoteAddress;
}

} // namespace pellix::server
