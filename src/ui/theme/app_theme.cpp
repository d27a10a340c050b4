/*
 * Turns the fixed tone tables into the light and dark themes and renders each theme as a QPalette
 * and as one style sheet whose {role} tokens become hex colours. applyTo tags a widget with the
 * theme's brightness as a dynamic property, and `of` later finds the theme by walking up from a
 * widget to the nearest tagged ancestor. Font families are picked from the installed fonts on
 * first use and then kept for the life of the process. setRole and setVariant set the `role` and
 * `variant` properties that the style sheet's selectors match, and repolish widgets that are
 * already polished so the new look shows at once.
 */
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyle>
#include <QWidget>

#include <utility>
#include <vector>

namespace corvanta {

namespace {

// Dynamic property that applyTo writes and `of` reads back; it holds the ThemeBrightness value as
// an int.
constexpr auto kThemeProperty = "corvantaTheme";

ThemeColors colorsOf(const ThemeTones& t) {
    // A zero tone becomes an invalid QColor rather than transparent black, so a role can be left
    // without a colour; styleSheet appends the chip rules only when the chip colour is valid.
    const auto c = [](QRgb rgba) { return rgba ? QColor::fromRgba(rgba) : QColor(); };
    return ThemeColors{
        .primary = c(t.primary),
        .primaryHover = c(t.primaryHover),
        .primaryPressed = c(t.primaryPressed),
        .onPrimary = c(t.onPrimary),
        .primaryContainer = c(t.primaryContainer),
        .onPrimaryContainer = c(t.onPrimaryContainer),
        .error = c(t.error),
        .onSurface = c(t.onSurface),
        .mutedText = c(t.mutedText),
        .surface = c(t.surface),
        .background = c(t.background),
        .tintedBackground = c(t.tintedBackground),
        .card = c(t.card),
        .inputFill = c(t.inputFill),
        .inputBorder = c(t.inputBorder),
        .rail = c(t.rail),
        .chip = c(t.chip),
        .divider = c(t.divider),
        .disabledFill = c(t.disabledFill),
        .disabledText = c(t.disabledText),
        .inverseSurface = c(t.inverseSurface),
        .onInverseSurface = c(t.onInverseSurface),
    };
}

// Shared by both themes; {role} tokens are replaced by the theme's colours. Buttons carry a
// transparent border so that the keyboard focus can colour it without moving anything.
constexpr auto kStyleSheet = R"(
QWidget[role="page"] { background: {background}; }
QDialog { background: {card}; }
QWidget[role="tintedPage"] { background: {tintedBackground}; }
QWidget[role="rail"] { background: {rail}; }
QWidget[role="appBar"] { background: transparent; border: none; }
QFrame[role="card"] { background: {card}; border: none; border-radius: 20px; }
QFrame[role="notice"] { background: {primaryContainer}; border: none; border-radius: 14px; }
QFrame[role="notice"] QLabel { color: {onPrimaryContainer}; }
QFrame[role="divider"] { background: {divider}; border: none; min-height: 1px; max-height: 1px; }
QLabel { color: {onSurface}; }
QCheckBox { color: {onSurface}; }
QLabel[role="headline"] { font-size: 28px; font-weight: 600; }
QLabel[role="title"] { font-size: 20px; font-weight: 600; }
QLabel[role="fieldLabel"] { font-size: 13px; font-weight: 600; }
QLabel[role="strong"] { font-weight: 600; }
QLabel[role="muted"] { color: {mutedText}; }
QLabel[role="subtitle"] { color: {mutedText}; font-size: 15px; }
QLabel[role="error"] { color: {error}; }
QLabel[role="messageBar"] { background: {inverseSurface}; color: {onInverseSurface}; border-radius: 8px; }
QLineEdit {
  background: {inputFill}; color: {onSurface};
  border: 1px solid {inputBorder}; border-radius: 16px;
  padding: 11px 12px; font-size: 15px;
  selection-background-color: {primary}; selection-color: {onPrimary};
  lineedit-password-character: 8226;
}
QLineEdit:focus { border: 2px solid {primary}; padding: 10px 11px; }
QLineEdit:disabled { color: {disabledText}; }
QComboBox {
  background: {inputFill}; color: {onSurface};
  border: 1px solid {inputBorder}; border-radius: 12px; padding: 8px 12px;
}
QComboBox:focus { border: 2px solid {primary}; padding: 7px 11px; }
QComboBox::drop-down {
  subcontrol-origin: padding; subcontrol-position: center right; width: 20px; border: none;
}
QComboBox::down-arrow { image: url(:/icons/combo_arrow.svg); width: 20px; height: 20px; }
QComboBox QAbstractItemView {
  background: {card}; color: {onSurface};
  selection-background-color: {primaryContainer}; selection-color: {onPrimaryContainer};
}
QPushButton[variant="filled"] {
  background: {primary}; color: {onPrimary}; border: 2px solid transparent; border-radius: 22px;
  padding: 0 22px; min-height: 40px; font-size: 15px; font-weight: 600;
}
QPushButton[variant="filled"]:focus { border-color: {primaryContainer}; }
QPushButton[variant="filled"]:hover { background: {primaryHover}; }
QPushButton[variant="filled"]:pressed { background: {primaryPressed}; }
QPushButton[variant="filled"]:disabled { background: {disabledFill}; color: {disabledText}; }
QPushButton[variant="tonal"] {
  background: {primaryContainer}; color: {onPrimaryContainer}; border: 2px solid transparent; border-radius: 20px;
  padding: 0 18px; min-height: 36px; font-weight: 600;
}
QPushButton[variant="tonal"]:focus { border-color: {primary}; }
QPushButton[variant="tonal"]:disabled { background: {disabledFill}; color: {disabledText}; }
QPushButton[variant="outlined"] {
  background: transparent; color: {primary}; border: 1px solid {inputBorder}; border-radius: 20px;
  padding: 0 20px; min-height: 40px; font-weight: 600;
}
QPushButton[variant="outlined"]:focus { border-color: {primary}; }
QPushButton[variant="outlined"]:disabled { color: {disabledText}; }
QToolButton[variant="icon"] { background: transparent; border: none; border-radius: 20px; padding: 8px; }
QToolButton[variant="icon"]:hover { background: {inputFill}; }
QToolButton[role="railItem"] { background: transparent; border: none; color: {mutedText}; padding: 6px; }
QToolButton[role="railItem"]:checked { color: {primary}; font-weight: 600; }
QToolButton[role="railItem"]:focus { background: {primaryContainer}; border-radius: 12px; }
QToolButton[role="recordingBadge"] { background: transparent; border: none; color: {error}; font-weight: 700; padding: 6px; }
QToolButton[role="accountBadge"] { background: transparent; border: none; color: {onSurface}; font-weight: 600; padding: 6px; }
QToolButton[role="accountBadge"]:focus { background: {primaryContainer}; border-radius: 12px; }
QToolButton[role="accountBadge"]::menu-indicator { image: none; width: 0; }
QMenu { background: {card}; color: {onSurface}; border: 1px solid {divider}; padding: 4px; }
QMenu::item { padding: 8px 20px 8px 12px; border-radius: 8px; }
QMenu::item:selected { background: {primaryContainer}; color: {onPrimaryContainer}; }
QToolButton[variant="icon"]:focus { background: {primaryContainer}; }
)";

// Pill-shaped chips, in both themes (the toolkit's own light buttons glare on the dark page).
constexpr auto kChipStyleSheet = R"(
QPushButton[role="chip"], QToolButton[role="chip"] {
  background: {chip}; color: {onSurface}; border: none; border-radius: 16px; padding: 6px 14px;
}
QPushButton[role="chip"]:checked, QToolButton[role="chip"]:checked {
  background: {primaryContainer}; color: {onPrimaryContainer};
}
)";

// Returns the first candidate, in the list's order of preference, that is installed (matched
// without regard to case) and, when needsThai is set, also reports the Thai writing system;
// returns an empty string when no candidate qualifies.
QString firstInstalled(const QStringList& candidates, bool needsThai) {
    const auto installed = QFontDatabase::families();
    for (const auto& family : candidates) {
        if (!installed.contains(family, Qt::CaseInsensitive)) continue;
        if (needsThai && !QFontDatabase::writingSystems(family).contains(QFontDatabase::Thai)) continue;
        return family;
    }
    return {};
}

} // namespace

AppTheme::AppTheme(ThemeBrightness brightness, ThemeColors colors)
    : m_brightness(brightness), m_colors(std::move(colors)) {}

AppTheme AppTheme::light() { return AppTheme(ThemeBrightness::light, colorsOf(themePalette::light)); }

AppTheme AppTheme::dark() { return AppTheme(ThemeBrightness::dark, colorsOf(themePalette::dark)); }

// lightness() runs from 0 to 255, so a window colour of lightness 127 or less picks dark and 128
// or more picks light.
AppTheme AppTheme::forSystem() {
    // Qt 6.4 has no colour-scheme query; the desktop's own window colour tells it.
    const auto window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128 ? dark() : light();
}

// Stops at the first widget in the parent chain whose property is set; 1 (dark) gives the dark
// theme and any other stored int gives light. The result is rebuilt from the palette tables rather
// than read from the applied object.
AppTheme AppTheme::of(const QWidget* widget) {
    for (auto* w = widget; w; w = w->parentWidget()) {
        const auto value = w->property(kThemeProperty);
        if (value.isValid()) return value.toInt() == static_cast<int>(ThemeBrightness::dark) ? dark() : light();
    }
    return light();
}

// All three colour groups get the same roles; only the text colours and Highlight change for
// Disabled. Tooltips are inverted, with onSurface as the background and surface as the text.
QPalette AppTheme::palette() const {
    const auto& c = m_colors;
    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const auto text = disabled ? c.disabledText : c.onSurface;
        p.setColor(group, QPalette::Window, c.background);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, c.inputFill);
        p.setColor(group, QPalette::AlternateBase, c.card);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, c.mutedText);
        p.setColor(group, QPalette::Button, c.card);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, c.error);
        p.setColor(group, QPalette::Highlight, disabled ? c.disabledFill : c.primary);
        p.setColor(group, QPalette::HighlightedText, c.onPrimary);
        p.setColor(group, QPalette::Link, c.primary);
        p.setColor(group, QPalette::LinkVisited, c.primary);
        p.setColor(group, QPalette::ToolTipBase, c.onSurface);
        p.setColor(group, QPalette::ToolTipText, c.surface);
        p.setColor(group, QPalette::Light, c.card);
        p.setColor(group, QPalette::Midlight, c.inputFill);
        p.setColor(group, QPalette::Mid, c.inputBorder);
        p.setColor(group, QPalette::Dark, c.divider);
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 60));
    }
    return p;
}

// The chip rules are appended before the replacement loop, so their tokens are filled in by the
// same pass.
QString AppTheme::styleSheet() const {
    const auto& c = m_colors;
    QString sheet = QLatin1String(kStyleSheet);
    if (c.chip.isValid()) sheet += QLatin1String(kChipStyleSheet);
    // Every token ends with its closing brace, so "{primary}" cannot match inside "{primaryHover}"
    // or "{primaryContainer}", and the order of entries does not change the result. A token with
    // no entry here would stay in the sheet as literal text.
    const std::vector<std::pair<const char*, QColor>> roles{
        {"{primaryHover}", c.primaryHover},
        {"{primaryPressed}", c.primaryPressed},
        {"{primaryContainer}", c.primaryContainer},
        {"{onPrimaryContainer}", c.onPrimaryContainer},
        {"{onPrimary}", c.onPrimary},
        {"{primary}", c.primary},
        {"{error}", c.error},
        {"{onSurface}", c.onSurface},
        {"{mutedText}", c.mutedText},
        {"{background}", c.background},
        {"{tintedBackground}", c.tintedBackground},
        {"{card}", c.card},
        {"{inputFill}", c.inputFill},
        {"{inputBorder}", c.inputBorder},
        {"{rail}", c.rail},
        {"{chip}", c.chip},
        {"{divider}", c.divider},
        {"{inverseSurface}", c.inverseSurface},
        {"{onInverseSurface}", c.onInverseSurface},
        {"{disabledFill}", c.disabledFill},
        {"{disabledText}", c.disabledText},
    };
    // HexRgb leaves out the alpha, so the light theme's primary, 0xFF024FDF, is written as
    // "#024fdf".
    for (const auto& [token, color] : roles) sheet.replace(QLatin1String(token), color.name(QColor::HexRgb));
    return sheet;
}

// Tags the widget before setting the palette and the sheet, so `of` resolves this theme for the
// widget and for every descendant that carries no tag of its own.
void AppTheme::applyTo(QWidget* widget) const {
    widget->setProperty(kThemeProperty, static_cast<int>(m_brightness));
    widget->setPalette(palette());
    widget->setStyleSheet(styleSheet());
}

// The function-local static runs the search once, on the first call, and needs the application
// object to exist for QFontDatabase; fonts installed after that call are not seen.
QString AppTheme::latinFamily() {
    static const QString family =
        firstInstalled({QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")}, false);
    return family;
}

// Each Thai candidate must also report the Thai writing system, so a font that is installed but
// lacks Thai glyphs is passed over.
QString AppTheme::thaiFamily() {
    // Leelawadee UI and Tahoma ship with Windows; Waree is drawn to match DejaVu Sans.
    static const QString family = firstInstalled({QStringLiteral("Leelawadee UI"), QStringLiteral("Noto Sans Thai"),
                                                  QStringLiteral("Waree"), QStringLiteral("Loma"), QStringLiteral("Tahoma")},
                                                 true);
    return family;
}

// Families are listed Latin first and then Thai, so Latin text takes the Latin family and Thai
// falls through to the Thai one; empty results are skipped, and with neither found the default
// family stays.
QFont AppTheme::font() {
    QFont font;
    QStringList families;
    for (const auto& family : {latinFamily(), thaiFamily()}) {
        if (!family.isEmpty()) families << family;
    }
    if (!families.isEmpty()) font.setFamilies(families);
    font.setPointSizeF(10.5);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

namespace {

// A widget not yet polished takes its look when it is first shown; polishing it early would fix
// its font before it has a parent to inherit the theme's from.
void repolish(QWidget* widget) {
    // A widget that is not yet polished is left alone, because it will pick up the new property
    // when it is first polished.
    if (!widget->testAttribute(Qt::WA_WState_Polished)) return;
    // Unpolishing and then polishing again makes the style re-run its selectors against the
    // widget's current properties.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

void AppTheme::setRole(QWidget* widget, const char* role) {
    // Stored as a QString, which the style sheet's [role="..."] attribute selectors compare
    // against.
    widget->setProperty("role", QString::fromLatin1(role));
    // Plain widgets paint a style-sheet background only when asked to.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    repolish(widget);
}

// Unlike setRole, this does not set WA_StyledBackground; only the property changes and the widget
// is repolished.
void AppTheme::setVariant(QWidget* widget, const char* variant) {
    widget->setProperty("variant", QString::fromLatin1(variant));
    repolish(widget);
}

} // namespace corvanta
