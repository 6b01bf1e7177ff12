#pragma once

#include "pellix-server/HttpRequest.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::server {

// The reverse proxies whose forwarding headers are believed, as IPv4 and IPv6 networks.
// Without any, every request's client is its connection's peer; a forged header from
// anywhere else is never read.
class TrustedProxies {
  public:
    // An address as 16 bytes, IPv4 as IPv4-mapped IPv6, so that both forms of one address
    // (as a dual-stack socket reports it) match the same network.
    using Address = std::array<unsigned char, 16>;
    struct Network {
        Address address{};
        int prefix = 0;
        bool operator==(const Network&) const = default;
    };

    TrustedProxies() = default;
    // "CIDR[,CIDR…]" such as "127.0.0.1/32,10.0.0.0/8,::1/128"; a bare address is one host.
    // Throws std::invalid_argument naming the part that is not a network.
    static TrustedProxies parse(std::string_view list);
    static std::optional<Address> address(std::string_view text);

    bool trusts(std::string_view address) const;
    // The peer, or when the peer is trusted, the right-most address of X-Forwarded-For (else
    // of Forwarded's for=) that is not itself trusted: entries to its left are whatever the
    // client chose to send.
    std::string clientOf(const HttpRequest& request) const;

    bool operator==(const TrustedProxies&) const = default;

  private:
    std::vector<Network> networks_;
};

} // namespace pellix::server
