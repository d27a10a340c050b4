#include "app/wiring/core_providers.h"

#include "core/async/clock.h"
#include "core/container/route_leave_hooks.h"
#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "core/platform/app_folders.h"
#include "core/platform/installation_config.h"
#include "core/platform/media_permission_service.h"
#include "core/platform/platform_info.h"

namespace corvanta {

const Provider<AppLogger> appLoggerProvider{"appLoggerProvider", nullptr,
                                            "AppLogger provider must be overridden during bootstrap."};
const Provider<PlatformInfo> platformInfoProvider{"platformInfoProvider", nullptr,
                                                  "PlatformInfo provider must be overridden during bootstrap."};
const Provider<AppDatabase> appDatabaseProvider{"appDatabaseProvider", nullptr,
                                                "AppDatabase provider must be overridden during bootstrap."};
const Provider<InstallationConfig> installationConfigProvider{
    "installationConfigProvider", nullptr, "InstallationConfig provider must be overridden during bootstrap."};
const Provider<AppFolders> appFoldersProvider{"appFoldersProvider", nullptr,
                                              "AppFolders provider must be overridden during bootstrap."};
const Provider<PreferencesStore> preferencesStoreProvider{
    "preferencesStoreProvider", nullptr, "PreferencesStore provider must be overridden during bootstrap."};

const Provider<Clock> clockProvider{"clockProvider", [](ServiceContainer&) -> std::shared_ptr<Clock> {
                                        return std::make_shared<SystemClock>();
                                    }};

const Provider<MediaPermissionService> mediaPermissionServiceProvider{
    "mediaPermissionServiceProvider", [](ServiceContainer&) { return std::make_shared<MediaPermissionService>(); }};

const Provider<RouteLeaveHooks> routeLeaveHooksProvider{
    "routeLeaveHooksProvider", [](ServiceContainer&) { return std::make_shared<RouteLeaveHooks>(); }};

} // namespace corvanta
