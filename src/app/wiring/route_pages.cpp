/*
 * Builds the widget for each framed route name and the factories the root window is built over.
 * createRoutePage picks a screen by exact route name and reads its controllers from the container.
 * Every route but "users" is wrapped in a PermissionPage gated by that route's permission, and an
 * unknown name gets a page carrying only a fixed headline. appRootServices captures the container
 * by reference in each factory lambda, so the container must outlive the root window and every
 * page those factories make. The badge and scan-catcher factories return null when the container
 * has no such entry.
 */
#include "app/wiring/route_pages.h"

#include "app/router.h"
#include "core/platform/desktop_shell.h"
#include "ui/theme/app_theme.h"
#include "app/wiring/auth_providers.h"
#include "app/wiring/core_providers.h"
#include "app/wiring/settings_providers.h"
#include "core/async/clock.h"
#include "core/container/route_leave_hooks.h"
#include "features/auth/domain/user_repository.h"
#include "core/async/fire_and_forget.h"
#include "features/auth/presentation/change_password_dialog.h"
#include "features/auth/presentation/login_screen.h"
#include "features/settings/domain/settings_controller.h"
#include "app/wiring/screen_services.h"
#include "features/auth/domain/auth_controller.h"
#include "app/frame/permission_gates.h"
#include "app/frame/user_profile.h"
#include "features/record/presentation/record_screen.h"
#include "features/record/presentation/recording_badge.h"
#include "features/record/presentation/scan_catcher.h"
#include "app/wiring/record_providers.h"
#include "features/library/presentation/recordings_screen.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/sync/presentation/sync_screen.h"
#include "features/users/presentation/users_screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// Fallback page: the headline label sits at the top with 24 px margins on every side, and the
// trailing stretch keeps it from being centred vertically.
QWidget* titledPage(const QString& title, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* label = new QLabel(title, page);
    AppTheme::setRole(label, "headline");
    layout->addWidget(label);
    layout->addStretch();
    return page;
}

// The users route is not wrapped in a PermissionPage. `signOut` holds the container's auth
// controller by reference and the router by a shared_ptr copy. That keeps the router alive as long
// as any screen or profile connection holding the lambda. Sign-out clears the session before
// navigating to "/login".
QWidget* usersPage(ServiceContainer& container, const std::shared_ptr<AppRouter>& router, QWidget* parent) {
    auto& auth = container.read(authControllerProvider);
    auto signOut = [&auth, router] {
        auth.signOut();
        router->go(QStringLiteral("/login"));
    };
    auto* screen = new UsersScreen(
        auth, container.read(userRepositoryProvider),
        [signOut, &auth](const UserAccount& account, QWidget* panelParent) {
            // One profile per account panel. Both connections use the profile as context object,
            // so they are dropped when the profile is destroyed.
            auto* profile = new UserProfile(account, panelParent);
            QObject::connect(profile, &UserProfile::signOutRequested, profile, signOut);
            QObject::connect(profile, &UserProfile::changePasswordRequested, profile, [&auth, profile] {
                // The dialog runs as a detached coroutine with no logger, so a failure escaping it
                // is only printed with qWarning.
                fireAndForget(ChangePasswordDialog::run(auth, profile));
            });
            return profile;
        },
        parent);
    // The screen's own sign-out request takes the same path as a profile's.
    QObject::connect(screen, &UsersScreen::signOutRequested, screen, signOut);
    return screen;
}

QWidget* recordingsPage(ServiceContainer& container, const std::shared_ptr<AppRouter>& router, QWidget* parent) {
    auto* screen = new RecordingsScreen(recordingsScreenServices(container), parent);
    // Navigation requests from the recordings screen are passed to the router unchanged; the
    // lambda keeps its own shared_ptr to the router.
    QObject::connect(screen, &RecordingsScreen::navigationRequested, screen,
                     [router](const QString& path) { router->go(path); });
    return screen;
}

} // namespace

// Matches the name exactly and case-sensitively. Each screen is made under `parent`, as is the
// PermissionPage wrapping it. The sync route gets a new DesktopShell for every page built.
QWidget* createRoutePage(ServiceContainer& container, const QString& routeName,
                         const std::shared_ptr<AppRouter>& router, QWidget* parent) {
    auto& auth = container.read(authControllerProvider);
    if (routeName == QLatin1String("record"))
        return new PermissionPage(auth, AppPermission::recordView, new RecordScreen(recordScreenServices(container), parent), parent);
    if (routeName == QLatin1String("recordings"))
        return new PermissionPage(auth, AppPermission::recordingsView, recordingsPage(container, router, parent), parent);
    if (routeName == QLatin1String("sync"))
        return new PermissionPage(auth, AppPermission::syncView,
                                  new SyncScreen(syncScreenServices(container, std::make_shared<DesktopShell>()), parent), parent);
    if (routeName == QLatin1String("settings"))
        return new PermissionPage(auth, AppPermission::settingsView, new SettingsScreen(auth, settingsPages(container), parent), parent);
    if (routeName == QLatin1String("users")) return usersPage(container, router, parent);
    // Any other name, the empty one included, ends here.
    return titledPage(QStringLiteral("ไม่พบหน้านี้"), parent);
}

// Every lambda captures `c` by reference and reads the container only when the root calls it, not
// when this bundle is built.
AppRoot::Services appRootServices(ServiceContainer& c) {
    return {
        .settings = c.read(settingsControllerProvider),
        .auth = c.read(authControllerProvider),
        .leaveHooks = c.readShared(routeLeaveHooksProvider),
        .loginPage = [&c](QWidget* parent) -> QWidget* {
            return new LoginScreen(c.read(authControllerProvider), c.read(userRepositoryProvider), c.read(clockProvider),
                                   parent);
        },
        .routePage = [&c](const QString& routeName, const std::shared_ptr<AppRouter>& router, QWidget* parent) {
            return createRoutePage(c, routeName, router, parent);
        },
        .recordingBadge = [&c](QWidget* parent) -> QWidget* {
            // Without a recording controller entry, no badge is made and null is returned rather
            // than reading a missing entry.
            if (!c.contains(recordingControllerProvider)) return nullptr;
            return new RecordingBadge(c.read(recordingControllerProvider), c.read(clockProvider), parent);
        },
        .scanCatcher = [&c](QWidget* scope, std::function<bool()> away, std::function<void()> back) -> QObject* {
            // Same for the scan desk. `away` and `back` are moved into the catcher's options, so
            // the catcher owns both callbacks.
            if (!c.contains(scanDeskProvider)) return nullptr;
            return new ScanCatcher(c.read(scanDeskProvider), scope,
                                   {.awayFromRecordPage = std::move(away), .showRecordPage = std::move(back)});
        },
    };
}

} // namespace corvanta
