#pragma once

#include "PellixDava/model/HotkeyBackend.hpp"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pellix::app {

// The hot key on an X server: passive grabs of the chord's key on every root window, once for
// each combination of the lock modifiers (CapsLock, NumLock, ScrollLock) so that it works
// whichever lock is on. All or nothing: when the server refuses one grab (another client holds
// the chord) the others are released again. A new keyboard mapping or layout grabs anew.
class X11Hotkey final : public HotkeyBackend, private QAbstractNativeEventFilter {
  public:
    // On Qt's own X connection; check with onX11() first.
    X11Hotkey(const Chord& chord, std::function<void()> pressed, Log& log);
    ~X11Hotkey() override;

    static bool onX11();

  private:
    struct Grab {
        xcb_window_t root;
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
    };
    struct FreeSymbols {
        void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void grab();
    void ungrab();
    // After the keyboard's mapping changed.
    void regrab();
    std::uint16_t lockMasks() const;
    std::vector<xcb_keycode_t> keycodesOf(xcb_keysym_t keysym) const;

    xcb_connection_t* connection_;
    Chord chord_;
    std::function<void()> pressed_;
    Log& log_;
    std::unique_ptr<xcb_key_symbols_t, FreeSymbols> symbols_;
    std::uint8_t xkbEvent_;
    std::uint16_t modifiers_ = 0;
    std::uint16_t locks_ = 0;
    std::vector<Grab> grabs_;
};

} // namespace pellix::app
