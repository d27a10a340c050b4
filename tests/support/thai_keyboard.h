#pragma once

#include <QString>

class QWidget;

namespace corvanta::test {

enum class KeyCodeStyle { xkb, windows, missing };

// Presses the physical keys of `usKeys` (as printed on a US keyboard; capitals with Shift) into
// `target` the way the platform delivers them with the Thai Kedmanee layout active: the Thai
// character in the text and the physical key in the native fields (XKB key code with the X
// Shift mask, or the Windows virtual key), or no native fields at all.
void typeWithThaiLayout(QWidget* target, const QString& usKeys, KeyCodeStyle style = KeyCodeStyle::xkb);

// One key press with the given text and XKB key code, as any layout delivers it on X11.
void pressXkbKey(QWidget* target, quint32 keyCode, const QString& text, bool shift = false);

} // namespace corvanta::test
