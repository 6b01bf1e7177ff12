#pragma once

namespace httplib {
struct Request;
}

namespace pellix::server::Connection {

// Stops reading the request's connection, so that the unread rest of a refused upload is
// not taken for the next request; the answer still goes out, then the connection closes.
// cpp-httplib hands handlers no socket, so it is found by its two addresses.
void stopReading(const httplib::Request& request);

} // namespace pellix::server::Connection
