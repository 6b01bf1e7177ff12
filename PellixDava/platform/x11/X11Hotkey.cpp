#include "PellixDava/platform/x11/X11Hotkey.hpp"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace pellix::app {

namespace {

// Keysyms of the lock keys whose modifier bits vary from keyboard to keyboard.
constexpr xcb_keysym_t numLock = 0xff7f;
constexpr xcb_keysym_t scrollLock = 0xff14;
// XKB's events that say the keyboard's mapping changed (its NewKeyboardNotify and MapNotify).
constexpr std::uint8_t xkbNewKeyboard = 0;
constexpr std::uint8_t xkbMap = 1;
// The eight modifier bits of a key event's state; the rest are pointer buttons.
constexpr std::uint16_t modifierBits = 0xff;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

xcb_connection_t* qtConnection() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint16_t chordModifiers(const Chord& chord) {
    return static_cast<std::uint16_t>(
        (chord.super ? XCB_MOD_MASK_4 : 0) | (chord.shift ? XCB_MOD_MASK_SHIFT : 0) |
        (chord.alt ? XCB_MOD_MASK_1 : 0) | (chord.control ? XCB_MOD_MASK_CONTROL : 0));
}

// Every combination of the given lock bits, none held included.
std::vector<std::uint16_t> lockCombinations(std::uint16_t locks) {
    std::vector<std::uint16_t> combinations{0};
    for (std::uint16_t bit = 1; bit != 0 && bit <= locks;
         bit = static_cast<std::uint16_t>(bit << 1)) {
        if ((locks & bit) == 0) {
            continue;
        }
        const std::size_t count = combinations.size();
        for (std::size_t i = 0; i < count; ++i) {
            combinations.push_back(static_cast<std::uint16_t>(combinations[i] | bit));
        }
    }
    return combinations;
}

// The first event number of the keyboard extension, 0 when the server has none.
std::uint8_t xkbFirstEvent(xcb_connection_t* connection) {
    constexpr std::string_view name = "XKEYBOARD";
    const auto extension = owned(xcb_query_extension_reply(
        connection,
        xcb_query_extension(connection, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return extension && extension->present ? extension->first_event : 0;
}

} // namespace

bool X11Hotkey::onX11() {
    return qtConnection() != nullptr;
}

X11Hotkey::X11Hotkey(const Chord& chord, std::function<void()> pressed, Log& log)
    : connection_(qtConnection()), chord_(chord), pressed_(std::move(pressed)), log_(log),
      symbols_(xcb_key_symbols_alloc(connection_)), xkbEvent_(xkbFirstEvent(connection_)),
      modifiers_(chordModifiers(chord)) {
    grab();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Hotkey::~X11Hotkey() {
    ungrab();
    xcb_flush(connection_);
}

void X11Hotkey::grab() {
    locks_ = lockMasks();
    // Letters and digits have their ASCII code as keysym.
    const auto keycodes = keycodesOf(static_cast<xcb_keysym_t>(chord_.key));
    const std::string refused = "Could not register the hot key " + chords::describe(chord_) + ": ";
    if (keycodes.empty()) {
        log_.write("hotkey", refused + "no key of this keyboard types " + chord_.key + ".");
        return;
    }

    // Checked requests, all sent before the first answer is awaited.
    std::vector<std::pair<Grab, xcb_void_cookie_t>> sent;
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection_)); roots.rem != 0;
         xcb_screen_next(&roots)) {
        for (const xcb_keycode_t keycode : keycodes) {
            for (const std::uint16_t locks : lockCombinations(locks_)) {
                const Grab grab{roots.data->root, keycode,
                                static_cast<std::uint16_t>(modifiers_ | locks)};
                sent.emplace_back(grab, xcb_grab_key_checked(
                                            connection_, 1, grab.root, grab.modifiers, grab.keycode,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            }
        }
    }
    std::uint8_t error = 0;
    for (const auto& [grab, cookie] : sent) {
        if (const auto failure = owned(xcb_request_check(connection_, cookie))) {
            error = failure->error_code;
        } else {
            grabs_.push_back(grab);
        }
    }
    if (error != 0) {
        ungrab();
        xcb_flush(connection_);
        log_.write("hotkey",
                   refused + (error == XCB_ACCESS ? std::string("another application holds it.")
                                                  : "the X server refused it (error " +
                                                        std::to_string(error) + ")."));
    }
}

void X11Hotkey::ungrab() {
    for (const Grab& grab : grabs_) {
        xcb_ungrab_key(connection_, grab.keycode, grab.root, grab.modifiers);
    }
    grabs_.clear();
}

std::uint16_t X11Hotkey::lockMasks() const {
    const auto mapping = owned(xcb_get_modifier_mapping_reply(
        connection_, xcb_get_modifier_mapping(connection_), nullptr));
    std::uint16_t locks = XCB_MOD_MASK_LOCK;
    if (!mapping) {
        return locks;
    }
    const xcb_keycode_t* mapped = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (const xcb_keysym_t lock : {numLock, scrollLock}) {
        const auto keycodes = keycodesOf(lock);
        for (int modifier = 0; modifier < 8; ++modifier) {
            const xcb_keycode_t* first = mapped + modifier * perModifier;
            if (std::any_of(first, first + perModifier, [&](xcb_keycode_t keycode) {
                    return keycode != 0 &&
                           std::find(keycodes.begin(), keycodes.end(), keycode) != keycodes.end();
                })) {
                locks = static_cast<std::uint16_t>(locks | (1u << modifier));
            }
        }
    }
    // A lock sharing a bit with the chord's own modifiers would make the chord unmatchable.
    return static_cast<std::uint16_t>(locks & ~modifiers_);
}

std::vector<xcb_keycode_t> X11Hotkey::keycodesOf(xcb_keysym_t keysym) const {
    std::vector<xcb_keycode_t> keycodes;
    if (!symbols_) {
        return keycodes;
    }
    if (const auto found = owned(xcb_key_symbols_get_keycode(symbols_.get(), keysym))) {
        for (const xcb_keycode_t* keycode = found.get(); *keycode != XCB_NO_SYMBOL; ++keycode) {
            keycodes.push_back(*keycode);
        }
    }
    return keycodes;
}

bool X11Hotkey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & ~0x80;
    // The keyboard changed: the key may sit elsewhere and the locks on other bits. Qt, which
    // uses the keyboard extension, hears of it through that extension's events rather than
    // the core MappingNotify. Qt needs the events too.
    const bool remapped =
        (type == XCB_MAPPING_NOTIFY &&
         static_cast<const xcb_mapping_notify_event_t*>(message)->request != XCB_MAPPING_POINTER) ||
        (xkbEvent_ != 0 && type == xkbEvent_ &&
         (event->pad0 == xkbNewKeyboard || event->pad0 == xkbMap));
    if (remapped) {
        regrab();
        return false;
    }
    if (type != XCB_KEY_PRESS) {
        return false;
    }
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    const std::uint16_t held = press->state & modifierBits & ~locks_;
    const bool ours = std::any_of(grabs_.begin(), grabs_.end(), [&](const Grab& grab) {
        return grab.root == press->event && grab.keycode == press->detail;
    });
    if (ours && held == modifiers_) {
        pressed_();
        return true;
    }
    return false;
}

void X11Hotkey::regrab() {
    // Only a hot key that holds its chord takes it again: a refused one stays refused.
    if (grabs_.empty()) {
        return;
    }
    symbols_.reset(xcb_key_symbols_alloc(connection_));
    ungrab();
    grab();
}

} // namespace pellix::app
