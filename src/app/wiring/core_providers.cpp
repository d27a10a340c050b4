/*
 * Declares the start-up values, each with no factory, so reading one that start-up did not
 * override fails with its message. It also builds the shared services that need nothing else: the
 * system clock, the media permission pages, the route-leave hooks and the station journal. The
 * journal's factory registers a disposal hook that waits until its entries have been written.
 */
#include "app/wiring/core_providers.h"

#include "core/async/clock.h"
#include "core/container/route_leave_hooks.h"
#include "core/database/app_database.h"
#include "core/journal/station_journal.h"
#include "core/logging/app_logger.h"
#include "core/platform/app_folders.h"
#include "core/platform/installation_config.h"
#include "core/platform/media_permission_service.h"
#include "core/platform/platform_info.h"

#include <QDir>

namespace corvanta {

// A null factory marks a value that only start-up supplies; the text is the failure raised when it
// was not overridden.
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

const Provider<StationJournal> stationJournalProvider{"stationJournalProvider", [](ServiceContainer& c) {
    auto clock = c.readShared(clockProvider);
    // The journal lives in the journal folder under the application-support folder. Its time comes
    // from the container's clock through a lambda that keeps that clock alive, and its logger is
    // optional.
    auto journal = std::make_shared<StationJournal>(StationJournal::Options{
        .folder = QDir(c.read(appFoldersProvider).applicationSupport).filePath(QStringLiteral("journal")),
        .now = [clock] { return clock->now(); },
        .logger = c.readSharedIfSet(appLoggerProvider),
    });
    // The last entries (a sign-out, the last save) reach the disk before the program ends.
    std::weak_ptr<StationJournal> weak = journal;
    c.onDispose(stationJournalProvider, [weak]() -> QCoro::Task<> {
        if (auto alive = weak.lock()) co_await alive->flushed();
    });
    return journal;
}};

std::shared_ptr<StationJournal> stationJournalIfSet(ServiceContainer& container) {
    // Checking the folders first avoids the failing read inside the journal's factory. A container
    // without folders gets no journal, and callers such as the sign-in controller then run without
    // one.
    if (!container.readSharedIfSet(appFoldersProvider)) return nullptr;
    return container.readShared(stationJournalProvider);
}

} // namespace corvanta
