#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace corvanta {

// Icons come from the bundled SVG set (":/icons/<name>.svg"), tinted to the colour asked for,
// so they look the same on every system.
void ensureAssetsRegistered();
[[nodiscard]] QPixmap iconPixmap(const QString& name, const QColor& color, int size);
[[nodiscard]] QIcon themedIcon(const QString& name, const QColor& color, int size = 24);
// A button's icon: the glyph with `gap` empty pixels after it (the style sets a button's icon right
// against its text). The button's icon size must be (glyph width + gap) × glyph height.
[[nodiscard]] QIcon paddedButtonIcon(const QPixmap& glyph, int gap);

} // namespace corvanta
