#pragma once

#include "core/providers_base.h"

namespace corvanta {

class AppLogger;
struct PlatformInfo;
class AppDatabase;
class SettingsRepository;
struct AppSettings;
class SettingsController;
struct InstallationConfig;
struct AppFolders;
class CameraService;
class CameraSessionController;
class CameraPreviewController;

// Start-up values: start-up overrides them; reading one that was not fails with its message.
extern const Provider<AppLogger> appLoggerProvider;
extern const Provider<PlatformInfo> platformInfoProvider;
extern const Provider<AppDatabase> appDatabaseProvider;
extern const Provider<SettingsRepository> settingsRepositoryProvider;
extern const Provider<AppSettings> initialSettingsProvider;
// Installation facts that start-up reads before anything else (configuration file, folders).
extern const Provider<InstallationConfig> installationConfigProvider;
extern const Provider<AppFolders> appFoldersProvider;

extern const Provider<SettingsController> settingsControllerProvider;

// Camera: the service (platform or simulated, by the installation configuration; closed when the
// entry is disposed), the session deciding which camera is open, and the preview the panels show.
extern const Provider<CameraService> cameraServiceProvider;
extern const Provider<CameraSessionController> cameraSessionControllerProvider;
extern const Provider<CameraPreviewController> cameraPreviewControllerProvider;

} // namespace corvanta
