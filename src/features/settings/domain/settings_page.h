#pragma once

#include "features/auth/domain/app_permission.h"

#include <QString>

#include <functional>

class QWidget;

namespace corvanta {

// One page of the settings screen, offered by the feature whose settings it edits; the screen
// hosts the pages in the order they are registered.
struct SettingsPage {
    QString text;
    QString icon;
    AppPermission permission;
    // Makes the page, given the screen for its theme (the screen adopts the page); none shows
    // the page's title instead.
    std::function<QWidget*(QWidget* screen)> create;
};

} // namespace corvanta
