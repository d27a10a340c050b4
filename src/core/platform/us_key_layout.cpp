/*
 * Maps a native key event to the character the same physical key would type on a US layout.
 * nativeKeyCodesOf chooses the key-code convention from Qt's platform name, and usLayoutCharacter
 * uses that convention to pick which field of NativeKey to read. XKB scan codes are looked up in a
 * fixed table. Windows virtual keys are derived from the code or taken from the punctuation table.
 * pick then applies Shift and Caps Lock to the entry found.
 */
#include "core/platform/us_key_layout.h"

#include <array>
#include <string_view>

namespace corvanta {

namespace {

// One physical key: its native code, the character it types without Shift and the one it types
// with Shift; keypad digits carry the same digit twice, so Shift never changes them.
struct KeyChars {
    quint32 code;
    char plain;
    char shifted;
};

// XKB key codes of a PC keyboard (evdev + 8), main block and keypad digits.
constexpr std::array<KeyChars, 57> xkbKeys{{
    {10, '1', '!'},  {11, '2', '@'},  {12, '3', '#'},  {13, '4', '$'},  {14, '5', '%'},  {15, '6', '^'},
    {16, '7', '&'},  {17, '8', '*'},  {18, '9', '('},  {19, '0', ')'},  {20, '-', '_'},  {21, '=', '+'},
    {24, 'q', 'Q'},  {25, 'w', 'W'},  {26, 'e', 'E'},  {27, 'r', 'R'},  {28, 't', 'T'},  {29, 'y', 'Y'},
    {30, 'u', 'U'},  {31, 'i', 'I'},  {32, 'o', 'O'},  {33, 'p', 'P'},  {34, '[', '{'},  {35, ']', '}'},
    {38, 'a', 'A'},  {39, 's', 'S'},  {40, 'd', 'D'},  {41, 'f', 'F'},  {42, 'g', 'G'},  {43, 'h', 'H'},
    {44, 'j', 'J'},  {45, 'k', 'K'},  {46, 'l', 'L'},  {47, ';', ':'},  {48, '\'', '"'}, {49, '`', '~'},
    {51, '\\', '|'}, {52, 'z', 'Z'},  {53, 'x', 'X'},  {54, 'c', 'C'},  {55, 'v', 'V'},  {56, 'b', 'B'},
    {57, 'n', 'N'},  {58, 'm', 'M'},  {59, ',', '<'},  {60, '.', '>'},  {61, '/', '?'},  {79, '7', '7'},
    {80, '8', '8'},  {81, '9', '9'},  {83, '4', '4'},  {84, '5', '5'},  {85, '6', '6'},  {87, '1', '1'},
    {88, '2', '2'},  {89, '3', '3'},  {90, '0', '0'},
}};

// Windows virtual-key codes whose character is not the code itself (letters and digits are).
constexpr std::array<KeyChars, 11> windowsPunctuation{{
    {0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'}, {0xBE, '.', '>'}, {0xBF, '/', '?'},
    {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'},
}};
// Indexed by the digit itself: '1' gives windowsShiftedDigits[1] = '!', and '0' gives index 0,
// ')'.
constexpr std::string_view windowsShiftedDigits = ")!@#$%^&*(";

constexpr quint32 xkbLockMask = 0x2;          // X11 LockMask
constexpr quint32 windowsCapsLock = 0x100;    // Qt's native modifier bit for Caps Lock on Windows
constexpr quint32 windowsNumpad0 = 0x60;      // VK_NUMPAD0 .. VK_NUMPAD9

// Linear scan that returns the first entry with the code, or nullopt when none matches; the auto
// parameter lets it search either table.
std::optional<KeyChars> find(const auto& table, quint32 code) {
    for (const auto& entry : table) {
        if (entry.code == code) return entry;
    }
    return std::nullopt;
}

// Letters are recognised by their plain character, so digits and punctuation follow Shift alone.
// For example, 'a' with Shift and Caps Lock gives 'a', and '1' with Caps Lock only gives '1'.
QChar pick(const KeyChars& key, bool shift, bool capsLock) {
    const bool letter = key.plain >= 'a' && key.plain <= 'z';
    // Caps Lock turns letters only, and Shift turns them back.
    const bool upper = letter ? shift != capsLock : shift;
    return QLatin1Char(upper ? key.shifted : key.plain);
}

// Windows virtual-key codes for 'A'..'Z' and '0'..'9' equal their ASCII values, so these entries
// are built from the code rather than stored.
std::optional<KeyChars> windowsKey(quint32 vk) {
    if (vk >= '0' && vk <= '9')
        return KeyChars{vk, char(vk), windowsShiftedDigits[vk - '0']};
    // vk 'Q' (0x51) becomes plain 'q' and shifted 'Q'.
    if (vk >= 'A' && vk <= 'Z') return KeyChars{vk, char(vk - 'A' + 'a'), char(vk)};
    // The keypad runs from 0x60 to 0x69: vk 0x63 gives '3' both plain and shifted.
    if (vk >= windowsNumpad0 && vk <= windowsNumpad0 + 9) {
        const char digit = char('0' + (vk - windowsNumpad0));
        return KeyChars{vk, digit, digit};
    }
    // Anything else is a punctuation key or nothing; nullopt makes usLayoutCharacter return none.
    return find(windowsPunctuation, vk);
}

} // namespace

NativeKeyCodes nativeKeyCodesOf(QStringView platformName) {
    // A prefix match, so any platform name beginning with "wayland" counts as XKB.
    if (platformName == u"xcb" || platformName.startsWith(u"wayland")) return NativeKeyCodes::xkb;
    if (platformName == u"windows") return NativeKeyCodes::windows;
    // Any other name, offscreen included, yields none, and usLayoutCharacter then answers nothing
    // for every key.
    return NativeKeyCodes::none;
}

std::optional<QChar> usLayoutCharacter(NativeKeyCodes codes, const NativeKey& key) {
    switch (codes) {
    case NativeKeyCodes::none:
        return std::nullopt;
    case NativeKeyCodes::xkb:
        // XKB keys are found by scan code, and Caps Lock is read from the X11 LockMask bit of the
        // native modifiers.
        if (const auto entry = find(xkbKeys, key.scanCode))
            return pick(*entry, key.shift, (key.modifiers & xkbLockMask) != 0);
        return std::nullopt;
    case NativeKeyCodes::windows:
        // Windows keys are found by virtual key, and Caps Lock is read from Qt's 0x100 native
        // modifier bit instead.
        if (const auto entry = windowsKey(key.virtualKey))
            return pick(*entry, key.shift, (key.modifiers & windowsCapsLock) != 0);
        return std::nullopt;
    }
    // Reached only when codes holds a value outside the three enumerators.
    return std::nullopt;
}

} // namespace corvanta
