#pragma once

#include "ui/theme/app_theme.h"

#include <QString>

namespace corvanta {

// Thin scroll bars in the theme's border colour for the account list and the permission table.
inline QString thinScrollBars(const ThemeColors& colors) {
    return QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
                          "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(colors.inputBorder.name());
}

} // namespace corvanta
