#pragma once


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
struct ThemeTones {
    QRgb primary;
    QRgb primaryHover;
    QRgb primaryPressed;
    QRgb onPrimary;
    QRgb primaryContainer;
    QRgb onPrimaryContainer;
    QRgb error;
    QRgb onSurface;
    QRgb mutedText;
    QRgb surface;
    QRgb background;
    QRgb tintedBackground;
    QRgb card;
    QRgb inputFill;
    QRgb inputBorder;
    QRgb rail;
    QRgb chip;
    QRgb divider;
    QRgb disabledFill;
    QRgb disabledText;
    QRgb inverseSurface; // transient messages
    QRgb onInverseSurface;
};

namespace themePalette {
inline constexpr QRgb seed = 0xFF155EEF;

inline constexpr ThemeTones light{
    .primary = 0xFF024FDF,
    .primaryHover = 0xFF165DE2,
    .primaryPressed = 0xFF2064E3,
    .onPrimary = 0xFFFFFFFF,
    .primaryContainer = 0xFFD2E2FE,
    .onPrimaryContainer = 0xFF00154E,
    .error = 0xFFBA1A1A,
    .onSurface = 0xFF181B20,
    .mutedText = 0xFF565E6C,
    .surface = 0xFFF4F7FB,
    .background = 0xFFF4F7FB,
    .tintedBackground = 0xFFE1EBFD,
    .card = 0xFFFFFFFF,
    .inputFill = 0xFFF8FAFC,
    .inputBorder = 0xFFD8E1EC,
    .rail = 0xFFFFFFFF,
    .chip = 0xFFE7ECF3,
    .divider = 0xFFD8E1EC,
    .disabledFill = 0xFFE3E4E4,
    .disabledText = 0xFFA7A8AA,
    .inverseSurface = 0xFF323A46,
    .onInverseSurface = 0xFFF4F7FB,
};

inline constexpr ThemeTones dark{
    .primary = 0xFFA6C6FF,
    .primaryHover = 0xFF99B9F4,
    .primaryPressed = 0xFF92B3EF,
    .onPrimary = 0xFF00277B,
    .primaryContainer = 0xFF003AAC,
    .onPrimaryContainer = 0xFFD2E2FE,
    .error = 0xFFFFB4AB,
    .onSurface = 0xFFDDE1E9,
    .mutedText = 0xFFA2ACBC,
    .surface = 0xFF0F1722,
    .background = 0xFF09111B,
    .tintedBackground = 0xFF0E2142,
    .card = 0xFF0F1722,
    .inputFill = 0xFF1C2838,
    .inputBorder = 0xFF2C3B52,
    .rail = 0xFF0F1722,
    .chip = 0xFF223046,
    .divider = 0xFF2C3B52,
    .disabledFill = 0xFF282F3A,
    .disabledText = 0xFF5D646E,
    .inverseSurface = 0xFF323A46,
    .onInverseSurface = 0xFFF4F7FB,
};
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
    QColor chip;
    QColor divider;
    QColor disabledFill;
    QColor disabledText;
    QColor inverseSurface;
    QColor onInverseSurface;
};

// The look of every screen: one palette and one style sheet per theme. Widgets take a look by
// their `role` property ("page", "tintedPage", "card", "headline", "title", "subtitle", "strong",
// "muted", "error", "fieldLabel", "notice", "divider", "rail", "railItem", "appBar", "chip") and
// buttons by their `variant` ("filled", "tonal", "outlined", "icon"); see `setRole` and `setVariant`.
class AppTheme final {
public:
    [[nodiscard]] static AppTheme light();
    [[nodiscard]] static AppTheme dark();
    // `system` follows the colours the desktop uses.
    [[nodiscard]] static AppTheme forSystem();
    // The theme applied to `widget` or its nearest ancestor; light when none was applied.
    [[nodiscard]] static AppTheme of(const QWidget* widget);

    [[nodiscard]] ThemeBrightness brightness() const { return m_brightness; }
    [[nodiscard]] const ThemeColors& colors() const { return m_colors; }
    [[nodiscard]] QPalette palette() const;
    [[nodiscard]] QString styleSheet() const;

    // Palette and style sheet for `widget` and everything below it.
    void applyTo(QWidget* widget) const;

    // The program's font, set for the whole application at start (a widget's own font does not
    // reach labels under a style sheet): a Latin family and a family with Thai glyphs, chosen by
    // name from what is installed, so Thai never depends on the system's fallback.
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
