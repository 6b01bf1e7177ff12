#include "PellixKit/clipboard/ToolPasteboard.hpp"

#include "PellixKit/clipboard/CopiedFiles.hpp"

#include <algorithm>

namespace pellix {

namespace {

constexpr std::string_view uriList = "text/uri-list";
constexpr std::string_view gnomeCopiedFiles = "x-special/gnome-copied-files";

std::vector<std::string> splitLines(const Bytes& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == Bytes::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            result.push_back(std::move(line));
        }
        start = end + 1;
    }
    return result;
}

constexpr std::string_view silent = "the clipboard did not answer";

std::string missing(const Environment& environment) {
    const bool wayland = environment.nonEmpty("WAYLAND_DISPLAY").has_value();
    const bool x11 = environment.nonEmpty("DISPLAY").has_value();
    if (!wayland && !x11) {
        return "no clipboard: neither WAYLAND_DISPLAY nor DISPLAY is set";
    }
    return std::string("no clipboard tool: install ") + (wayland && x11 ? "wl-clipboard or xclip"
                                                         : wayland      ? "wl-clipboard"
                                                                        : "xclip");
}

} // namespace

ToolPasteboard::ToolPasteboard(Environment environment, std::chrono::milliseconds patience)
    : environment_(std::move(environment)), patience_(patience), backend_(choose(environment_)) {
    // The clipboard tools have no use for the key, and wl-copy and xclip stay behind
    // serving the clipboard long after this process has ended.
    environment_.unset("PELLIX_TOKEN");
    if (backend_ == Backend::none) {
        unreachable_ = missing(environment_);
    }
}

ToolPasteboard::Backend ToolPasteboard::choose(const Environment& environment) {
    if (environment.nonEmpty("WAYLAND_DISPLAY") && environment.findProgram("wl-paste") &&
        environment.findProgram("wl-copy")) {
        return Backend::wayland;
    }
    if (environment.nonEmpty("DISPLAY")) {
        if (environment.findProgram("xclip")) {
            return Backend::xclip;
        }
        if (environment.findProgram("xsel")) {
            return Backend::xsel;
        }
    }
    return Backend::none;
}

std::optional<std::filesystem::path> ToolPasteboard::program(std::string_view name) const {
    return environment_.findProgram(name);
}

bool ToolPasteboard::quiet() const {
    return quietUntil_ && std::chrono::steady_clock::now() < *quietUntil_;
}

void ToolPasteboard::heard(const ChildProcess::Output& output) {
    // One reading of the clipboard asks for its types and contents several times (files,
    // then a PNG, then a TIFF), and the caller may be an event loop: an owner that did not
    // answer is given one patience, not one per question.
    if (output.silent) {
        quietUntil_ = std::chrono::steady_clock::now() + patience_;
    }
}

std::vector<std::string> ToolPasteboard::types() {
    if (quiet()) {
        unreachable_ = std::string(silent);
        return {};
    }
    ChildProcess::Output listed;
    if (backend_ == Backend::wayland) {
        if (const auto paste = program("wl-paste")) {
            listed = ChildProcess::capture(*paste, {"--list-types"}, environment_, patience_);
        }
    } else if (backend_ == Backend::xclip) {
        if (const auto xclip = program("xclip")) {
            listed =
                ChildProcess::capture(*xclip, {"-selection", "clipboard", "-o", "-t", "TARGETS"},
                                      environment_, patience_);
        }
    }
    heard(listed);
    // A failing tool is most often an empty clipboard; only silence means no answer.
    if (backend_ != Backend::none) {
        unreachable_ = listed.silent ? std::optional<std::string>(silent) : std::nullopt;
    }
    return listed.bytes ? splitLines(*listed.bytes) : std::vector<std::string>{};
}

std::optional<Bytes> ToolPasteboard::read(std::string_view type) {
    ChildProcess::Output output;
    if (quiet()) {
        return std::nullopt;
    }
    if (backend_ == Backend::wayland) {
        if (const auto paste = program("wl-paste")) {
            output = ChildProcess::capture(*paste, {"--no-newline", "--type", std::string(type)},
                                           environment_, patience_);
        }
    } else if (backend_ == Backend::xclip) {
        if (const auto xclip = program("xclip")) {
            output = ChildProcess::capture(
                *xclip, {"-selection", "clipboard", "-o", "-t", std::string(type)}, environment_,
                patience_);
        }
    }
    heard(output);
    return std::move(output.bytes);
}

std::vector<std::string> ToolPasteboard::urls() {
    const auto offered = types();
    const auto has = [&](std::string_view type) {
        return std::find(offered.begin(), offered.end(), type) != offered.end();
    };
    if (has(uriList)) {
        if (const auto text = read(uriList)) {
            auto uris = CopiedFiles::fromUriList(*text);
            if (!uris.empty()) {
                return uris;
            }
        }
    }
    if (has(gnomeCopiedFiles)) {
        if (const auto text = read(gnomeCopiedFiles)) {
            return CopiedFiles::fromGnomeCopiedFiles(*text);
        }
    }
    return {};
}

std::optional<Bytes> ToolPasteboard::data(std::string_view mimeType) {
    const auto offered = types();
    if (std::find(offered.begin(), offered.end(), mimeType) == offered.end()) {
        return std::nullopt;
    }
    return read(mimeType);
}

bool ToolPasteboard::write(const std::vector<std::string>& arguments, std::string_view text) {
    const char* name = backend_ == Backend::wayland ? "wl-copy"
                       : backend_ == Backend::xclip ? "xclip"
                                                    : "xsel";
    if (backend_ == Backend::none) {
        return false;
    }
    const auto tool = program(name);
    const bool written =
        tool && ChildProcess::write(*tool, arguments, environment_, text, patience_);
    unreachable_ = written ? std::nullopt : std::optional<std::string>(silent);
    return written;
}

ToolPasteboard::~ToolPasteboard() {
    if (clearPending_) {
        try {
            replace({});
        } catch (...) {
            // Leaving the clipboard as it was is all that can go wrong here.
        }
    }
}

void ToolPasteboard::clear() {
    // The tools replace every representation the previous owner offered when they take the
    // clipboard over, so clearing waits for the text that normally follows: two owners
    // started one after the other could otherwise take it over in the wrong order.
    clearPending_ = true;
}

void ToolPasteboard::setString(std::string_view text) {
    clearPending_ = false;
    replace(text);
}

void ToolPasteboard::replace(std::string_view text) {
    switch (backend_) {
    case Backend::wayland:
        // wl-copy also offers a text type under its usual other names.
        write({"--type", "text/plain;charset=utf-8"}, text);
        break;
    case Backend::xclip:
        write({"-selection", "clipboard", "-i", "-t", "UTF8_STRING"}, text);
        break;
    case Backend::xsel:
        write({"--clipboard", "--input"}, text);
        break;
    case Backend::none:
        break;
    }
}

} // namespace pellix
