/*
 * Builds the test world for the updater: a temporary directory holding a portable copy (a folder
 * with a program and qt.conf, or a single AppImage file), releases signed with libsodium Ed25519
 * keys, JSON feeds pointing at the fixture server, and an Updates object wired to the rig's fakes.
 * makeCopy sets location, release prepares a feed and file without queuing them on the server, and
 * make builds the updater over the rig's fields, so relaunches, trashed paths, quits and change
 * notifications land in them. run and output execute shell commands and return what they print.
 */
#include "tests/PellixDava/model/UpdateRig.hpp"

#include "tests/support/Files.hpp"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>

namespace pellix::testing {

namespace fs = std::filesystem;

namespace {

// Standard-alphabet base64 with padding. The encoded-length macro counts a terminating nul, which
// sodium_bin2base64 writes and pop_back drops; a 32-byte public key gives 44 characters.
std::string base64(const unsigned char* bytes, std::size_t length) {
    std::string text(sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, length, sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();
    return text;
}

// Lower-case hex of the digest: 32 bytes become 64 characters, in a 65-character buffer whose last
// byte holds the nul that pop_back removes.
std::string sha256(const std::string& bytes) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size());
    std::string text(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), digest.data(), digest.size());
    text.pop_back();
    return text;
}

// A stand-in copy of the program that says which release it is; everyone may run it.
void writeSayingProgram(const fs::path& path, const std::string& says) {
    // `says` goes inside single quotes in the script, so it must not contain a single quote
    // itself.
    writeProgram(path, "echo '" + says + "'\n");
    // Mode 0755: only the owner may write; group and others may read and run it.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

void shell(const std::string& command) {
    // Any non-zero status throws, including a shell that could not start, so a failed tar stops
    // the test at once instead of serving a half-made archive.
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

} // namespace

SigningKey SigningKey::generate() {
    // sodium_init returns 1 when it has already run, so generate can be called many times; only a
    // negative result means failure.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium did not start");
    }
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    // The secret key stays as raw bytes in a string; only the public key is base64.
    std::string secret(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(publicKey.data(), reinterpret_cast<unsigned char*>(secret.data()));
    return SigningKey{base64(publicKey.data(), publicKey.size()), secret};
}

std::string SigningKey::sign(const std::string& bytes) const {
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    // The signature length is fixed at crypto_sign_BYTES, so the length out-parameter is left
    // null.
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         reinterpret_cast<const unsigned char*>(secretKey.data()));
    return base64(signature.data(), signature.size());
}

UpdateRig::UpdateRig() {
    // Readable for everyone, so a test can look at it as another user.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
}

fs::path UpdateRig::makeCopy(Kind kind) {
    // The copy always lives in dir/Apps, so the parent directory tests list and lock is the same
    // for both kinds.
    const fs::path apps = dir / "Apps";
    fs::create_directories(apps);
    if (kind == Kind::folder) {
        writeSayingProgram(apps / "PellixDava" / "PellixDava", "old");
        writeRaw(apps / "PellixDava" / "qt.conf", "[Paths]\n");
        // The folder gets a mode with no access for others; the install test compares the mode
        // before and after.
        fs::permissions(apps / "PellixDava",
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        location = apps / "PellixDava";
    } else {
        writeSayingProgram(apps / "PellixDava.AppImage", "old");
        location = apps / "PellixDava.AppImage";
    }
    // The location is also stored in the rig, which make hands to the updater; tests that want a
    // portable copy call makeCopy before make.
    return *location;
}

Release UpdateRig::release(Kind kind, const std::string& version, const std::string& build,
                           const SigningKey& signer) const {
    // One staging directory per version, so releases of different versions do not overwrite each
    // other's files.
    const fs::path staging = dir / ("release-" + version);
    std::string file;
    if (kind == Kind::folder) {
        writeSayingProgram(staging / "PellixDava" / "PellixDava", "new " + version);
        writeRaw(staging / "PellixDava" / "qt.conf", "[Paths]\n");
        // With -C the archive holds only PellixDava/ at its top, not the staging path.
        shell("tar -czf '" + (staging / "release.tar.gz").string() + "' -C '" + staging.string() +
              "' PellixDava");
        file = contentsOf(staging / "release.tar.gz");
    } else {
        // The AppImage release is the script text itself and is never written to disk here.
        file = "#!/bin/sh\necho 'new " + version + "'\n";
    }
    // The feed states the file's true size and the server's /release URL; nothing is served until
    // a test queues the file as an answer.
    return Release{feedFor(version, build, server.url("/release"), file, signer.sign(file),
                           static_cast<std::int64_t>(file.size())),
                   file};
}

std::string UpdateRig::feedFor(const std::string& version, const std::string& build,
                               const std::string& url, const std::string& file,
                               const std::string& signature, std::int64_t size) {
    // The checksum is always computed from `file`, while signature and size come from the caller,
    // so a test can make them disagree with the bytes.
    return nlohmann::json{{"version", version},
                          {"build", build},
                          {"url", url},
                          {"size", size},
                          {"sha256", sha256(file)},
                          {"signature", signature},
                          {"notes", "Uploads resume after a lost connection."}}
        .dump();
}

std::shared_ptr<app::Updates> UpdateRig::make(bool withFeed) {
    // Settings and history live under the rig's directory, with the server's root as the service
    // address.
    const SettingsStore settings(dir / "config" / "defaults.json", dir / "state" / "history.json",
                                 KeyFile(dir / "config"), *Url::parse(server.url("/")));
    // The source trusts the rig's public key and describes the running copy as version 1.0, build
    // 10; an empty feed URL stands for no feed.
    auto updates = app::Updates::make(app::UpdatesPorts{
        queue, HttpSession::shared(), settings, view, browser, log,
        app::UpdateSource{withFeed ? server.url("/feed.json") : "", key.publicKey, "1.0", "10"},
        location, [this](fs::path executable) { relaunched.push_back(std::move(executable)); },
        [this](const fs::path& path) {
            // The trash as a folder of its own, as the desktop's would be.
            const fs::path trash = dir / "Trash";
            fs::create_directories(trash);
            // The index is read before push_back, so the first trashed path becomes Trash/0 and
            // the second Trash/1, matching the entries recorded.
            fs::rename(path, trash / std::to_string(trashed.size()));
            trashed.push_back(trash / std::to_string(trashed.size()));
            return true;
        },
        [this] { ++quits; }});
    // Each notification from the updater counts one change, which tests compare against the number
    // of state changes they expect.
    updates->observe([this] { ++changes; });
    return updates;
}

std::string UpdateRig::run(const fs::path& executable) {
    // Standard error is merged into the returned text so failures show in assertions; the exit
    // status is not checked.
    return output("'" + executable.string() + "' 2>&1");
}

std::string UpdateRig::output(const std::string& command) {
    std::string output;
    // A pipe that cannot be opened yields an empty string rather than an error.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    std::array<char, 256> buffer{};
    // fgets reads at most 255 characters at a time, so longer lines arrive in pieces and are
    // joined here.
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        output += buffer.data();
    }
    ::pclose(pipe);
    return output;
}

} // namespace pellix::testing
