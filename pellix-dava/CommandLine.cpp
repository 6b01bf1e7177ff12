/*
 * Runs one pellix-shot invocation. run parses the arguments and answers help or version. Otherwise
 * it collects payloads from the named files or the clipboard, uploads them with a key from the
 * environment or the settings, records the stored files, prints one line for each and copies the
 * joined lines. Every failure goes through complain, which writes one prefixed line on the error
 * stream and returns exit status 1. describe and describeCurrent turn exceptions into that
 * message.
 */
#include "pellix-dava/CommandLine.hpp"

#include "PellixKit/clipboard/Clipboard.hpp"
#include "PellixKit/net/UploadError.hpp"
#include "PellixKit/net/Uploader.hpp"
#include "PellixKit/store/Settings.hpp"
#include "pellix-dava/Arguments.hpp"

#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>

#ifndef PELLIX_VERSION_TEXT
#define PELLIX_VERSION_TEXT ""
#endif
#ifndef PELLIX_BUILD_TEXT
#define PELLIX_BUILD_TEXT ""
#endif

namespace pellix::cli::CommandLine {

namespace {

constexpr std::string_view usage = R"USAGE(pellix-shot: upload a file, get a URL.

USAGE
  pellix-shot [options] [file ...]

With no files given, uploads whatever is on the clipboard: a copied image, or
copied files. The URL is printed and copied to the clipboard.

OPTIONS
  --expires <duration>   30m, 12h, 7d. Shorter than your plan's own default.
  --markdown             Print ![name](url) instead of the bare URL.
  --no-copy              Leave the clipboard alone.
  --version              Which build this is.
  -h, --help             This.

A key, if there is one, is read from $PELLIX_TOKEN or from ~/.config/pellix/key,
where the app saves it, and raises the size and the lifetime. Without one uploads
still work; they are just smaller and gone sooner.)USAGE";

// With no paths the clipboard decides what is uploaded. With paths the clipboard is not read, and
// each unreadable path is dropped, so the result may be shorter than `paths` or empty.
std::vector<Payload> collect(const std::vector<std::string>& paths, Pasteboard& pasteboard) {
    if (paths.empty()) {
        return Clipboard::anything(pasteboard);
    }
    std::vector<Payload> payloads;
    for (const auto& path : paths) {
        // Relative paths are taken from the current directory; what cannot be read is
        // left out without a word.
        if (auto payload = Clipboard::payload(std::filesystem::path(path))) {
            payloads.push_back(std::move(*payload));
        }
    }
    return payloads;
}

// The markdown form uses the stored name as the image's alt text, for example ![shot.png](URL);
// the name is inserted as it is.
std::string line(const StoredFile& file, bool markdown) {
    if (markdown) {
        return "![" + file.name + "](" + file.url.text() + ")";
    }
    return file.url.text();
}

} // namespace

int run(const std::vector<std::string>& arguments, const Environment& environment,
        const Streams& streams, Pasteboard& pasteboard, std::shared_ptr<HttpSession> session) {
    const Arguments parsed = Arguments::parse(arguments);
    switch (parsed.action) {
    case Arguments::Action::help:
        streams.out(std::string(help()) + "\n");
        return 0;
    case Arguments::Action::version:
        streams.out(version() + "\n");
        return 0;
    case Arguments::Action::fail:
        return complain(streams, parsed.error);
    case Arguments::Action::upload:
        break;
    }

    const std::vector<Payload> payloads = collect(parsed.paths, pasteboard);
    // With paths, an empty result means every file failed. Without them, the pasteboard's own
    // reason for being unreachable is preferred to the generic hint.
    if (payloads.empty()) {
        if (!parsed.paths.empty()) {
            return complain(streams, "none of those files could be read");
        }
        return complain(streams, pasteboard.unreachable().value_or(
                                     "nothing on the clipboard to upload: copy an image or a "
                                     "file first"));
    }

    // A non-empty PELLIX_TOKEN wins over the saved key. With neither, key stays empty and the
    // upload goes without one.
    std::optional<std::string> key = environment.nonEmpty("PELLIX_TOKEN");
    if (!key) {
        key = Settings::key();
    }

    std::vector<StoredFile> files;
    try {
        // The Uploader is built inside the try, so an error from building it is reported in the
        // same way as a refused upload.
        const auto override = environment.get("PELLIX_HOST");
        const Uploader uploader(Settings::hostFrom(override ? override->c_str() : nullptr),
                                std::move(key), std::move(session));
        std::optional<std::string> expiry;
        // An empty --expires value counts as none, so the uploader gets no expiry rather than an
        // empty string.
        if (parsed.expiry && !parsed.expiry->empty()) {
            expiry = parsed.expiry;
        }
        files = uploader.upload(payloads, expiry);
    } catch (...) {
        // The service's refusal, an invalid PELLIX_HOST, a body file that could not be written.
        return complain(streams, describeCurrent());
    }

    // A failed history write is swallowed. The run still prints and copies the links and exits
    // with 0.
    try {
        Settings::remember(files);
    } catch (const std::exception&) {
        // The files are stored: their links matter more than the local history.
    }

    // Each printed line ends in its own newline. joined only puts newlines between lines, so two
    // files give "A\nB" on the clipboard with no newline at the end.
    std::string joined;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const std::string text = line(files[index], parsed.markdown);
        streams.out(text + "\n");
        joined += (index == 0 ? "" : "\n") + text;
    }
    // An answer without files leaves the clipboard as it was rather than emptying it.
    if (parsed.copy && !files.empty()) {
        Clipboard::put(joined, pasteboard);
        // The files are stored and their links printed: a warning, not a failure.
        if (const auto why = pasteboard.unreachable()) {
            streams.err("pellix-shot: " +
                        std::string(files.size() == 1 ? "the link was" : "the links were") +
                        " not copied: " + *why + "\n");
        }
    }
    return 0;
}

std::string_view help() {
    return usage;
}

std::string version() {
    return versionLine(PELLIX_VERSION_TEXT, PELLIX_BUILD_TEXT);
}

// For example ("1.2", "") gives "pellix-shot 1.2 (0)".
std::string versionLine(std::string_view version, std::string_view build) {
    if (version.empty()) {
        return "pellix-shot development build";
    }
    return "pellix-shot " + std::string(version) + " (" +
           (build.empty() ? std::string("0") : std::string(build)) + ")";
}

std::string describe(const std::exception& error) {
    // Checked from the most specific type down. A service error gives its own description, system
    // errors and invalid hosts give what(), and memory failures get a fixed phrase. Anything else
    // gets a generic phrase, so an exception's internal name never reaches the user.
    if (const auto* service = dynamic_cast<const UploadError*>(&error)) {
        return service->errorDescription();
    }
    if (dynamic_cast<const std::system_error*>(&error) != nullptr ||
        dynamic_cast<const Settings::InvalidHost*>(&error) != nullptr) {
        return error.what();
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr ||
        dynamic_cast<const std::length_error*>(&error) != nullptr) {
        return "there was not enough memory to go on";
    }
    return "something unexpected went wrong inside the tool";
}

std::string describeCurrent() {
    try {
        // Rethrows the exception being handled so that its type can be sorted out. Outside a catch
        // block, a bare throw calls std::terminate.
        throw;
    } catch (const std::exception& error) {
        return describe(error);
    } catch (...) {
        return "something unexpected went wrong inside the tool";
    }
}

int complain(const Streams& streams, std::string_view message) {
    // The prefix, message and newline go to err in a single call.
    streams.err("pellix-shot: " + std::string(message) + "\n");
    return 1;
}

} // namespace pellix::cli::CommandLine
