#pragma once

#include "pellix-server/FileIndex.hpp"
#include "pellix-server/ServiceState.hpp"

#include <optional>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace pellix::server {

// GET and DELETE of /f/<id>/<name>, the address every stored file is given.
class FileRoute {
  public:
    explicit FileRoute(ServiceState& state) : state_(state) {}

    void get(const httplib::Request& request, httplib::Response& response) const;
    void remove(const httplib::Request& request, httplib::Response& response) const;

    // Whether a browser may show this type in place; everything else (HTML, SVG, scripts,
    // anything unknown) is served as a download, so no upload runs on this origin.
    static bool safeInline(const std::string& mediaType);

  private:
    // The live file the request's path names (id and name both), or HttpRefusal 404.
    FileRecord lookUp(const httplib::Request& request) const;

    ServiceState& state_;
};

} // namespace pellix::server
