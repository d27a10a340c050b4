#pragma once

#include "core/container/service_container.h"

namespace corvanta {

class AppLogger;
struct PlatformInfo;
class AppDatabase;
struct InstallationConfig;
struct AppFolders;
class PreferencesStore;
class Clock;
class MediaPermissionService;
class RouteLeaveHooks;
class StationJournal;

// Start-up values: start-up overrides them; reading one that was not fails with its message.
extern const Provider<AppLogger> appLoggerProvider;
extern const Provider<PlatformInfo> platformInfoProvider;
extern const Provider<AppDatabase> appDatabaseProvider;
// Installation facts that start-up reads before anything else (configuration file, folders).
extern const Provider<InstallationConfig> installationConfigProvider;
extern const Provider<AppFolders> appFoldersProvider;
// Start-up value: the per-user preferences store the settings and accounts stores sit on.
extern const Provider<PreferencesStore> preferencesStoreProvider;

// The wall clock and one-shot timers (tests override it to stand at any time).
extern const Provider<Clock> clockProvider;
// The system's camera and microphone privacy pages.
extern const Provider<MediaPermissionService> mediaPermissionServiceProvider;
// Work the frame runs before a route is left; features register what they must release.
extern const Provider<RouteLeaveHooks> routeLeaveHooksProvider;
// The station journal in the data folder: what happened to the evidence, kept in every build.
extern const Provider<StationJournal> stationJournalProvider;
// The journal, or none in a container made without the program's folders (a test of one service).
[[nodiscard]] std::shared_ptr<StationJournal> stationJournalIfSet(ServiceContainer& container);

} // namespace corvanta
