/*
 * Simulates typing on a US-printed PC keyboard with the Thai Kedmanee layout active. Each input
 * character is looked up in a fixed key table. It is then sent to the widget as a synchronous
 * press and release. The text is the Thai character, and the native fields follow the chosen
 * platform style.
 */
#include "support/thai_keyboard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <stdexcept>

namespace corvanta::test {

namespace {

struct ThaiKey {
    char us;          // unshifted US character of the physical key
    quint32 xkb;      // XKB key code (evdev + 8)
    const char* thai; // unshifted Thai character (UTF-8)
    const char* thaiShifted;
};

// The Thai Kedmanee layout over a PC keyboard.
const ThaiKey kKeys[] = {
    {'1', 10, "ๅ", "+"}, {'2', 11, "/", "๑"}, {'3', 12, "-", "๒"}, {'4', 13, "ภ", "๓"}, {'5', 14, "ถ", "๔"},
    {'6', 15, "ุ", "ู"}, {'7', 16, "ึ", "฿"}, {'8', 17, "ค", "๕"}, {'9', 18, "ต", "๖"}, {'0', 19, "จ", "๗"},
    {'-', 20, "ข", "๘"}, {'=', 21, "ช", "๙"}, {'q', 24, "ๆ", "๐"}, {'w', 25, "ไ", "\""}, {'e', 26, "ำ", "ฎ"},
    {'r', 27, "พ", "ฑ"}, {'t', 28, "ะ", "ธ"}, {'y', 29, "ั", "ํ"}, {'u', 30, "ี", "๊"}, {'i', 31, "ร", "ณ"},
    {'o', 32, "น", "ฯ"}, {'p', 33, "ย", "ญ"}, {'[', 34, "บ", "ฐ"}, {']', 35, "ล", ","}, {'a', 38, "ฟ", "ฤ"},
    {'s', 39, "ห", "ฆ"}, {'d', 40, "ก", "ฏ"}, {'f', 41, "ด", "โ"}, {'g', 42, "เ", "ฌ"}, {'h', 43, "้", "็"},
    {'j', 44, "่", "๋"}, {'k', 45, "า", "ษ"}, {'l', 46, "ส", "ศ"}, {';', 47, "ว", "ซ"}, {'\'', 48, "ง", "."},
    {'z', 52, "ผ", "("}, {'x', 53, "ป", ")"}, {'c', 54, "แ", "ฉ"}, {'v', 55, "อ", "ฮ"}, {'b', 56, "ิ", "ฺ"},
    {'n', 57, "ื", "์"}, {'m', 58, "ท", "?"}, {',', 59, "ม", "ฒ"}, {'.', 60, "ใ", "ฬ"}, {'/', 61, "ฝ", "ฦ"},
};

// Windows virtual keys of the punctuation keys used above.
quint32 windowsVirtualKey(char us) {
    // Digits keep their own character code and letters map to the upper-case letter's code. Every
    // punctuation key in kKeys has a case below, so the throw is reached only for a key outside
    // the table.
    if ((us >= '0' && us <= '9')) return quint32(us);
    if (us >= 'a' && us <= 'z') return quint32(us - 'a' + 'A');
    switch (us) {
    case ';': return 0xBA;
    case '=': return 0xBB;
    case ',': return 0xBC;
    case '-': return 0xBD;
    case '.': return 0xBE;
    case '/': return 0xBF;
    case '[': return 0xDB;
    case ']': return 0xDD;
    case '\'': return 0xDE;
    default: throw std::invalid_argument("no virtual key in the test table");
    }
}

// Press and release carry identical fields. sendEvent delivers each one before returning, so the
// widget has handled both when send ends.
void send(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers, quint32 scanCode, quint32 virtualKey,
          quint32 nativeModifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, scanCode, virtualKey, nativeModifiers, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, scanCode, virtualKey, nativeModifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

} // namespace

void typeWithThaiLayout(QWidget* target, const QString& usKeys, KeyCodeStyle style) {
    for (const auto c : usKeys) {
        // Only letters report upper case, so only a capital letter selects the shifted Thai
        // character. A character such as '!' is not in the table and throws.
        const bool shift = c.isUpper();
        const char plain = char(c.toLower().unicode());
        const ThaiKey* found = nullptr;
        for (const auto& key : kKeys) {
            if (key.us == plain) found = &key;
        }
        if (!found) throw std::invalid_argument("no such key in the Thai test layout");
        const auto text = QString::fromUtf8(shift ? found->thaiShifted : found->thai);
        // Qt names a key by the upper case of its character.
        const auto key = Qt::Key(text.at(0).toUpper().unicode());
        const auto modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        switch (style) {
        // Example: 'd' types ก, U+0E01, so the native virtual key is 0x01000E01 and the Qt key is
        // 0x0E01. A capital 'D' types the shifted character instead and sets the native modifier
        // 0x1.
        case KeyCodeStyle::xkb:
            // Native virtual key: the X keysym, for Thai the Unicode keysym.
            send(target, key, modifiers, found->xkb, 0x01000000u + text.at(0).unicode(), shift ? 0x1 : 0x0, text);
            break;
        case KeyCodeStyle::windows:
            send(target, key, modifiers, 0, windowsVirtualKey(plain), shift ? 0x1 : 0x0, text);
            break;
        case KeyCodeStyle::missing:
            // Only the Qt key, modifiers and text remain, as from a platform that reports no
            // native key data.
            send(target, key, modifiers, 0, 0, 0, text);
            break;
        }
    }
}

// Builds the same events as the xkb style but takes the key code and text from the caller. The
// text must not be empty, because its first character gives the Qt key.
void pressXkbKey(QWidget* target, quint32 keyCode, const QString& text, bool shift) {
    send(target, Qt::Key(text.at(0).toUpper().unicode()), shift ? Qt::ShiftModifier : Qt::NoModifier, keyCode,
         0x01000000u + text.at(0).unicode(), shift ? 0x1 : 0x0, text);
}

} // namespace corvanta::test
