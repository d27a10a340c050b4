/*
 * Defines the fixed navigation table and two queries over it: the items the auth state permits,
 * and which of those items a location selects.
 */
#include "app/frame/navigation_items.h"

#include "features/auth/domain/auth_state.h"

namespace corvanta {

const std::vector<NavigationItem>& navigationItems() {
    // Built once, on the first call; entries without a permission, here Users, pass for every
    // user.
    static const std::vector<NavigationItem> items{
        {QStringLiteral("/"), QStringLiteral("Record"), QStringLiteral("videocam"), QStringLiteral("videocam"),
         AppPermission::recordView},
        {QStringLiteral("/recordings"), QStringLiteral("Recordings"), QStringLiteral("video_library"),
         QStringLiteral("video_library"), AppPermission::recordingsView},
        {QStringLiteral("/sync"), QStringLiteral("Sync"), QStringLiteral("sync"), QStringLiteral("sync"),
         AppPermission::syncView},
        {QStringLiteral("/settings"), QStringLiteral("Settings"), QStringLiteral("settings"), QStringLiteral("settings"),
         AppPermission::settingsView},
        {QStringLiteral("/users"), QStringLiteral("Users"), QStringLiteral("people"), QStringLiteral("people"),
         std::nullopt},
    };
    return items;
}

std::vector<NavigationItem> visibleNavigationItems(const AuthState& auth) {
    std::vector<NavigationItem> visible;
    for (const auto& item : navigationItems()) {
        // Table order is kept, so an index into the result follows the table order with the hidden
        // items left out.
        if (!item.permission || auth.has(*item.permission)) visible.push_back(item);
    }
    return visible;
}

std::optional<std::size_t> selectedNavigationIndex(const std::vector<NavigationItem>& items, const QString& location) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& path = items[i].path;
        // For "/recordings/42" the Recordings item matches; "/" is compared exactly, since a
        // prefix test on it would match every location.
        if (path == QLatin1String("/") ? location == path : location.startsWith(path)) return i;
    }
    return std::nullopt;
}

} // namespace corvanta
