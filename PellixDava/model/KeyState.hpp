#pragma once

#include <string>

namespace pellix::app {

// The outcome of the last key check. good and bad carry a text; the others none.
struct KeyState {
    enum class Kind { good, bad, anonymous, checking };

    Kind kind = Kind::anonymous;
    std::string text;

    static KeyState good(std::string description) { return {Kind::good, std::move(description)}; }
    static KeyState bad(std::string description) { return {Kind::bad, std::move(description)}; }
    static KeyState anonymous() { return {Kind::anonymous, {}}; }
    static KeyState checking() { return {Kind::checking, {}}; }

    bool operator==(const KeyState&) const = default;
};

} // namespace pellix::app
