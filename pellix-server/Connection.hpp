#pragma once

namespace httplib {
struct Request;
}

namespace pellix::server::Connection {

// A refused upload leaves part of its body unread. Closing at once would make the kernel
// reset the connection and the client could lose the answer with it; reading the rest as
// the next request would be worse. So the handler marks the request, and once the answer
// has gone out the connection is closed the careful way: our side is shut for writing, what
// the client still sends is read and dropped for a short while, then reading ends too.
void markUnread();
// Called after the answer is written; does the closing when the request was marked.
// Returns whether it did.
bool closeIfMarked(const httplib::Request& request);

} // namespace pellix::server::Connection
