#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pellix::app {

// The newest release as the update feed describes it: a small JSON document at a fixed
// address (docs/updates.md).
struct UpdateFeed {
    std::string version;
    std::string build;
    // Where the release's file is.
    std::string url;
    std::int64_t size = 0;
    // Lower-case hex.
    std::string sha256;
    // Ed25519 over the whole file, base64.
    std::string signature;
    std::string notes;
    // A page about the release for copies that do not install it themselves; empty when the
    // feed names none, and the file's address stands in.
    std::string page;

    // Throws UpdateError with a sentence saying what is wrong with the document.
    static UpdateFeed parse(std::string_view json);

    bool operator==(const UpdateFeed&) const = default;
};

} // namespace pellix::app
