/*
 * Tests the chords helpers. fromMacKey turns a Mac key code and modifier mask into a Chord, or
 * into nothing for keys that are neither letters nor digits. portalTrigger and describe then spell
 * a Chord two ways, one for the desktop portal and one for the log. The parameterised suite pins
 * the key and modifier mapping row by row. The plain test pins both spellings.
 */
#include "PellixDava/model/Chord.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace pellix::app {

// gtest finds this through argument-dependent lookup in Chord's namespace, so a failed comparison
// prints a chord as its describe() text rather than as raw bytes.
void PrintTo(const Chord& chord, std::ostream* out) {
    *out << chords::describe(chord);
}

namespace {

struct MacKey {
    std::uint32_t keyCode;
    std::uint32_t modifiers;
    std::optional<Chord> chord;
};

class ChordFromMacKey : public ::testing::TestWithParam<MacKey> {};

TEST_P(ChordFromMacKey, MapsKeyAndModifiers) {
    EXPECT_EQ(chords::fromMacKey(GetParam().keyCode, GetParam().modifiers), GetParam().chord);
}

// Read with the spellings below, these rows fix the bits: 256 sets the first flag (Super), 512 the
// second (Shift), 2048 the third (Alt) and 4096 the fourth (Ctrl). Any mix of them combines.
INSTANTIATE_TEST_SUITE_P(
    Table, ChordFromMacKey,
    ::testing::Values(MacKey{32, 768, Chord{'u', true, true, false, false}},
                      MacKey{32, 256 | 512 | 2048 | 4096, Chord{'u', true, true, true, true}},
                      MacKey{32, 2048, Chord{'u', false, false, true, false}},
                      MacKey{32, 4096, Chord{'u', false, false, false, true}},
                      // Caps Lock's bit and unknown bits change nothing.
                      MacKey{32, 768 | 1024 | 1, Chord{'u', true, true, false, false}},
                      MacKey{0, 0, Chord{'a'}}, MacKey{16, 512, Chord{'y', false, true}},
                      MacKey{46, 256, Chord{'m', true}}, MacKey{29, 256, Chord{'0', true}},
                      MacKey{23, 256, Chord{'5', true}},
                      // Not letters or digits: Return, Space, the ISO section key, arrows.
                      MacKey{36, 768, std::nullopt}, MacKey{49, 768, std::nullopt},
                      MacKey{10, 768, std::nullopt}, MacKey{126, 768, std::nullopt}));

TEST(Chord, IsSpelledForThePortalAndForTheLog) {
    struct Case {
        Chord chord;
        std::string trigger;
        std::string described;
    };
    // The trigger always lists LOGO, CTRL, ALT, SHIFT in that fixed order and keeps the key lower
    // case. The log text uses Super, Ctrl, Alt, Shift and an upper-case key. A chord with no
    // modifiers is just the key.
    for (const Case& c : {
             Case{{'u', true, true}, "LOGO+SHIFT+u", "Super+Shift+U"},
             Case{{'u', true, true, true, true}, "LOGO+CTRL+ALT+SHIFT+u", "Super+Ctrl+Alt+Shift+U"},
             Case{{'7', false, false, false, true}, "CTRL+7", "Ctrl+7"},
             Case{{'k'}, "k", "K"},
         }) {
        EXPECT_EQ(chords::portalTrigger(c.chord), c.trigger);
        EXPECT_EQ(chords::describe(c.chord), c.described);
    }
}

} // namespace
} // namespace pellix::app
