#pragma once

#include "PellixDava/model/Updates.hpp"
#include "tests/PellixDava/model/RecordingUpdateView.hpp"
#include "tests/support/FixtureServer.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/app/FakeBrowser.hpp"
#include "tests/support/app/FakeLog.hpp"
#include "tests/support/app/FakeMainQueue.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellix::testing {

// A signing key pair, base64 public key and raw secret key.
struct SigningKey {
    std::string publicKey;
    std::string secretKey;

    static SigningKey generate();
    // The base64 Ed25519 signature of `bytes`.
    std::string sign(const std::string& bytes) const;
};

// A release as the feed describes it, with its file's bytes.
struct Release {
    std::string feed;
    std::string file;
};

// The updater of a copy at version 1.0 (10), with a portable copy in a temporary directory
// ("Apps/PellixDava/PellixDava", a shell script saying "old"), a feed on a loopback server,
// and fakes for the rest.
struct UpdateRig {
    UpdateRig();

    enum class Kind { folder, appImage };

    // Makes the portable copy, of the given kind, and gives its location.
    std::filesystem::path makeCopy(Kind kind);
    // A release of `version` whose program says "new <version>": a .tar.gz of one folder, or
    // a single file; signed with `key`.
    Release release(Kind kind, const std::string& version, const std::string& build,
                    const SigningKey& key) const;
    static std::string feedFor(const std::string& version, const std::string& build,
                               const std::string& url, const std::string& file,
                               const std::string& signature, std::int64_t size);

    // The updater, made now with the feed at the server's "/feed.json" (or none).
    std::shared_ptr<app::Updates> make(bool withFeed = true);

    // What the program at `executable` prints, run as a child.
    static std::string run(const std::filesystem::path& executable);
    // What a shell command prints on its standard output.
    static std::string output(const std::string& command);

    TempDir dir;
    FixtureServer server;
    FakeMainQueue queue;
    RecordingUpdateView view;
    FakeBrowser browser;
    FakeLog log;
    SigningKey key = SigningKey::generate();
    std::optional<std::filesystem::path> location;
    std::vector<std::filesystem::path> relaunched;
    std::vector<std::filesystem::path> trashed;
    int quits = 0;
    int changes = 0;
};

} // namespace pellix::testing
