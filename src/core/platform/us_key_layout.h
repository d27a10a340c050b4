#pragma once

#include <QChar>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace corvanta {

// How the windowing system names the physical key of a key event.
enum class NativeKeyCodes {
    none,    // nothing usable (offscreen, unknown platforms)
    xkb,     // X11 and Wayland: XKB key codes (Linux evdev code + 8) in the native scan code
    windows, // Windows: the virtual-key code
};

// The convention of the platform plug-in Qt runs on ("xcb", "wayland", "windows", ...).
[[nodiscard]] NativeKeyCodes nativeKeyCodesOf(QStringView platformName);

// What the event's key carries, as the platform delivers it.
struct NativeKey {
    quint32 scanCode = 0;
    quint32 virtualKey = 0;
    quint32 modifiers = 0; // native modifier state (Caps Lock lives here)
    bool shift = false;
};

// The character the same physical key types on a US keyboard layout: letters, digits (top row
// and keypad) and the printable punctuation keys; none for any other key or without key codes.
[[nodiscard]] std::optional<QChar> usLayoutCharacter(NativeKeyCodes codes, const NativeKey& key);

} // namespace corvanta
