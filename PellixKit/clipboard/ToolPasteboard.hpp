#pragma once

#include "PellixKit/base/ChildProcess.hpp"
#include "PellixKit/base/Environment.hpp"
#include "PellixKit/clipboard/Pasteboard.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellix {

// The desktop clipboard reached through the standard command-line tools: a process that
// ends cannot keep serving a clipboard itself on X11 or Wayland, but wl-copy and xclip can;
// nor does a Wayland client without a focused window get to read or own it, but the tools
// find their way.
// Wayland when WAYLAND_DISPLAY is set and wl-paste is found; X11 with xclip when DISPLAY is
// set, or xsel (text only) when xclip is missing; otherwise there is no clipboard: reading
// gives nothing, writing does nothing, and unreachable() says why. The tools get the
// environment given here, less PELLIX_TOKEN.
class ToolPasteboard final : public Pasteboard {
  public:
    enum class Backend { none, wayland, xclip, xsel };

    explicit ToolPasteboard(Environment environment,
                            std::chrono::milliseconds patience = std::chrono::seconds(2));
    // Empties the clipboard when clear() was not followed by setString().
    ~ToolPasteboard() override;
    ToolPasteboard(const ToolPasteboard&) = delete;
    ToolPasteboard& operator=(const ToolPasteboard&) = delete;

    // Which tools an environment offers.
    static Backend choose(const Environment& environment);
    Backend backend() const { return backend_; }

    std::vector<std::string> urls() override;
    std::optional<Bytes> data(std::string_view mimeType) override;
    void clear() override;
    void setString(std::string_view text) override;
    std::optional<std::string> unreachable() const override { return unreachable_; }

  private:
    // The types the clipboard's owner offers now.
    std::vector<std::string> types();
    std::optional<Bytes> read(std::string_view type);
    // Makes `text` the only thing on the clipboard.
    void replace(std::string_view text);
    bool write(const std::vector<std::string>& arguments, std::string_view text);
    std::optional<std::filesystem::path> program(std::string_view name) const;
    // Whether the owner stayed silent so recently that asking again would only wait again.
    bool quiet() const;
    void heard(const ChildProcess::Output& output);

    Environment environment_;
    std::chrono::milliseconds patience_;
    Backend backend_;
    bool clearPending_ = false;
    std::optional<std::string> unreachable_;
    std::optional<std::chrono::steady_clock::time_point> quietUntil_;
};

} // namespace pellix
