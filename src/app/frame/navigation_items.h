#pragma once

#include "features/auth/domain/app_permission.h"

#include <QString>

#include <optional>
#include <vector>

namespace corvanta {

struct AuthState;

struct NavigationItem {
    QString path;
    QString label;
    QString icon;
    QString selectedIcon;
    std::optional<AppPermission> permission;
    bool operator==(const NavigationItem&) const = default;
};

// The frame's items, in order.
[[nodiscard]] const std::vector<NavigationItem>& navigationItems();
// The items the signed-in user may see, in order.
[[nodiscard]] std::vector<NavigationItem> visibleNavigationItems(const AuthState& auth);
// Index into `items` of the item for `location`: "/" matches only itself, the others every
// location that begins with their path. None when nothing matches.
[[nodiscard]] std::optional<std::size_t> selectedNavigationIndex(const std::vector<NavigationItem>& items,
                                                                 const QString& location);

} // namespace corvanta
