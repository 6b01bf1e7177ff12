/*
 * Maps Mac key codes and modifier bits to a Chord by searching the key table. It spells a Chord
 * through spelled, which portalTrigger and describe share with different modifier names and key
 * case.
 */
#include "PellixDava/model/Chord.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace pellix::app::chords {

namespace {

// The letter and digit keys of the ANSI layout by virtual key code.
constexpr std::array<std::pair<std::uint32_t, char>, 36> keys{{
    {0, 'a'},  {1, 's'},  {2, 'd'},  {3, 'f'},  {4, 'h'},  {5, 'g'},  {6, 'z'},  {7, 'x'},
    {8, 'c'},  {9, 'v'},  {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'}, {15, 'r'}, {16, 'y'},
    {17, 't'}, {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {22, '6'}, {23, '5'}, {25, '9'},
    {26, '7'}, {28, '8'}, {29, '0'}, {31, 'o'}, {32, 'u'}, {34, 'i'}, {35, 'p'}, {37, 'l'},
    {38, 'j'}, {40, 'k'}, {45, 'n'}, {46, 'm'},
}};

constexpr std::uint32_t command = 256;
constexpr std::uint32_t shift = 512;
constexpr std::uint32_t option = 2048;
constexpr std::uint32_t control = 4096;

// The held modifiers by the given names, in the order Super, Control, Alt, Shift, then the key.
std::string spelled(const Chord& chord, const std::array<const char*, 4>& names, char key) {
    const std::array held{chord.super, chord.control, chord.alt, chord.shift};
    std::string text;
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (held[i]) {
            // Each held modifier adds its name and "+", so a chord with none held is the key
            // alone.
            text = text + names[i] + "+";
        }
    }
    return text + key;
}

} // namespace

// A linear search: codes missing from the table, such as 10, give nothing. For modifiers 768 (256
// | 512), only super and shift are set.
std::optional<Chord> fromMacKey(std::uint32_t keyCode, std::uint32_t modifiers) {
    for (const auto& [code, key] : keys) {
        if (code == keyCode) {
            return Chord{key, (modifiers & command) != 0, (modifiers & shift) != 0,
                         (modifiers & option) != 0, (modifiers & control) != 0};
        }
    }
    return std::nullopt;
}

std::string portalTrigger(const Chord& chord) {
    return spelled(chord, {"LOGO", "CTRL", "ALT", "SHIFT"}, chord.key);
}

std::string describe(const Chord& chord) {
    // The key is upper-cased for the log, while portalTrigger keeps it lower-case.
    return spelled(chord, {"Super", "Ctrl", "Alt", "Shift"},
                   static_cast<char>(std::toupper(static_cast<unsigned char>(chord.key))));
}

} // namespace pellix::app::chords
