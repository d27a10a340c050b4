#pragma once

#include "features/settings/settings_enums.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

class QWidget;

namespace corvanta {

// Every colour of both themes, by role. The product fixes the seed and the surface values; the
// roles it names without values (primary, on-primary, primary container, error, muted text) are
// tones of the seed's hue (OKLCH hue, CIE lightness 40/90/10 light, 80/20/30/90 dark) worked
// out once and kept here.
namespace themePalette {
inline constexpr QRgb seed = 0xFF155EEF;

namespace light {
inline constexpr QRgb primary = 0xFF024FDF;
inline constexpr QRgb primaryHover = 0xFF165DE2;
inline constexpr QRgb primaryPressed = 0xFF2064E3;
inline constexpr QRgb onPrimary = 0xFFFFFFFF;
inline constexpr QRgb primaryContainer = 0xFFD2E2FE;
inline constexpr QRgb onPrimaryContainer = 0xFF00154E;
inline constexpr QRgb error = 0xFFBA1A1A;
inline constexpr QRgb onSurface = 0xFF181B20;
inline constexpr QRgb mutedText = 0xFF565E6C;
inline constexpr QRgb surface = 0xFFF4F7FB;
inline constexpr QRgb background = 0xFFF4F7FB;
inline constexpr QRgb tintedBackground = 0xFFE1EBFD;
inline constexpr QRgb card = 0xFFFFFFFF;
inline constexpr QRgb inputFill = 0xFFF8FAFC;
inline constexpr QRgb inputBorder = 0xFFD8E1EC;
inline constexpr QRgb rail = 0xFFFFFFFF;
inline constexpr QRgb chip = 0xFFE7ECF3;
inline constexpr QRgb divider = 0xFFD8E1EC;
inline constexpr QRgb disabledFill = 0xFFE3E4E4;
inline constexpr QRgb disabledText = 0xFFA7A8AA;
} // namespace light

namespace dark {
inline constexpr QRgb primary = 0xFFA6C6FF;
inline constexpr QRgb primaryHover = 0xFF99B9F4;
inline constexpr QRgb primaryPressed = 0xFF92B3EF;
inline constexpr QRgb onPrimary = 0xFF00277B;
inline constexpr QRgb primaryContainer = 0xFF003AAC;
inline constexpr QRgb onPrimaryContainer = 0xFFD2E2FE;
inline constexpr QRgb error = 0xFFFFB4AB;
inline constexpr QRgb onSurface = 0xFFDDE1E9;
inline constexpr QRgb mutedText = 0xFFA2ACBC;
inline constexpr QRgb surface = 0xFF0F1722;
inline constexpr QRgb background = 0xFF09111B;
inline constexpr QRgb tintedBackground = 0xFF0A1830;
inline constexpr QRgb card = 0xFF0F1722;
inline constexpr QRgb inputFill = 0xFF1C2838;
inline constexpr QRgb inputBorder = 0xFF2C3B52;
inline constexpr QRgb rail = 0xFF0F1722;
inline constexpr QRgb divider = 0xFF2C3B52;
inline constexpr QRgb disabledFill = 0xFF282F3A;
inline constexpr QRgb disabledText = 0xFF5D646E;
} // namespace dark
} // namespace themePalette

enum class ThemeBrightness { light, dark };

struct ThemeColors {
    QColor primary;
    QColor primaryHover;
    QColor primaryPressed;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor error;
    QColor onSurface;
    QColor mutedText;
    QColor surface;
    QColor background;
    QColor tintedBackground;
    QColor card;
    QColor inputFill;
    QColor inputBorder;
    QColor rail;
    QColor chip; // invalid in the dark theme: it has no chip styling
    QColor divider;
    QColor disabledFill;
    QColor disabledText;
};

// The look of every screen: one palette and one style sheet per theme. Widgets take a look by
// their `role` property ("page", "tintedPage", "card", "headline", "title", "muted", "error",
// "fieldLabel", "notice", "divider", "rail", "railItem", "appBar", "chip") and buttons by their
// `variant` ("filled", "tonal", "outlined", "icon"); see `setRole` and `setVariant`.
class AppTheme final {
public:
    [[nodiscard]] static AppTheme light();
    [[nodiscard]] static AppTheme dark();
    // `system` follows the colours the desktop uses.
    [[nodiscard]] static AppTheme forMode(AppThemeModePreference mode);
    // The theme applied to `widget` or its nearest ancestor; light when none was applied.
    [[nodiscard]] static AppTheme of(const QWidget* widget);

    [[nodiscard]] ThemeBrightness brightness() const { return m_brightness; }
    [[nodiscard]] const ThemeColors& colors() const { return m_colors; }
    [[nodiscard]] QPalette palette() const;
    [[nodiscard]] QString styleSheet() const;

    // Palette, style sheet and font for `widget` and everything below it.
    void applyTo(QWidget* widget) const;

    // The program's font: a Latin family and a family with Thai glyphs, chosen by name from
    // what is installed, so Thai never depends on the system's fallback.
    [[nodiscard]] static QFont font();
    [[nodiscard]] static QString latinFamily();
    [[nodiscard]] static QString thaiFamily();

    static void setRole(QWidget* widget, const char* role);
    static void setVariant(QWidget* widget, const char* variant);

private:
    AppTheme(ThemeBrightness brightness, ThemeColors colors);

    ThemeBrightness m_brightness;
    ThemeColors m_colors;
};

} // namespace corvanta
