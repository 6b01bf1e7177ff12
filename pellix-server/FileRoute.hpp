#pragma once

#include "pellix-server/FileIndex.hpp"
#include "pellix-server/ServiceState.hpp"

#include "pellix-server/HttpAnswer.hpp"
#include "pellix-server/HttpRequest.hpp"

#include <optional>

namespace pellix::server {

// GET and DELETE of /f/<id>/<name>, the address every stored file is given.
class FileRoute {
  public:
    explicit FileRoute(ServiceState& state) : state_(state) {}

    HttpAnswer get(const HttpRequest& request) const;
    HttpAnswer remove(const HttpRequest& request) const;

    // Whether a browser may show this type in place; everything else (HTML, SVG, scripts,
    // anything unknown) is served as a download, so no upload runs on this origin.
    static bool safeInline(const std::string& mediaType);

  private:
    // The live file the request's path names (id and name both), or HttpRefusal 404.
    FileRecord lookUp(const HttpRequest& request) const;

    ServiceState& state_;
};

} // namespace pellix::server
