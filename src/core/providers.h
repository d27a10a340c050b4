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
class PreferencesStore;
class ScaleService;
class ScaleController;
class Clock;
class RecordingRepository;
class RecentRecordings;
class RecordingStorage;
class RecordingAutoDeleteService;
class CameraService;
class CameraSessionController;
class CameraPreviewController;
class VideoOverlayService;
class RecordingController;

// Start-up values: start-up overrides them; reading one that was not fails with its message.
extern const Provider<AppLogger> appLoggerProvider;
extern const Provider<PlatformInfo> platformInfoProvider;
extern const Provider<AppDatabase> appDatabaseProvider;
extern const Provider<SettingsRepository> settingsRepositoryProvider;
extern const Provider<AppSettings> initialSettingsProvider;
// Installation facts that start-up reads before anything else (configuration file, folders).
extern const Provider<InstallationConfig> installationConfigProvider;
extern const Provider<AppFolders> appFoldersProvider;
// Start-up value: the per-user preferences store the settings and accounts stores sit on.
extern const Provider<PreferencesStore> preferencesStoreProvider;

extern const Provider<SettingsController> settingsControllerProvider;

// --- Scale ---
// The serial scale (or its simulator); disconnected when the container is disposed.
extern const Provider<ScaleService> scaleServiceProvider;
extern const Provider<ScaleController> scaleControllerProvider;

// --- Accounts and sign-in ---
class UserRepository;
class AuthController;
// Start-up value: the account store over the preferences store.
extern const Provider<UserRepository> userRepositoryProvider;
extern const Provider<AuthController> authControllerProvider;

// --- Recordings library ---
// Recordings library: repository, recent list, storage and the daily clean-up.
// The wall clock and one-shot timers (tests override it to stand at any time).
extern const Provider<Clock> clockProvider;
extern const Provider<RecordingRepository> recordingRepositoryProvider;
extern const Provider<RecentRecordings> recentRecordingsProvider;
extern const Provider<RecordingStorage> recordingStorageProvider;
extern const Provider<RecordingAutoDeleteService> recordingAutoDeleteServiceProvider;
// Camera: the service (platform or simulated, by the installation configuration; closed when the
// entry is disposed), the session deciding which camera is open, and the preview the panels show.
extern const Provider<CameraService> cameraServiceProvider;
extern const Provider<CameraSessionController> cameraSessionControllerProvider;
extern const Provider<CameraPreviewController> cameraPreviewControllerProvider;

// --- Frame ---
class AppRouter;
class MediaPermissionService;
// The navigation structure, made anew on every change of the sign-in state.
extern const Provider<AppRouter> appRouterProvider;
extern const Provider<MediaPermissionService> mediaPermissionServiceProvider;

// Recording workflow: the evidence overlay (running burns are stopped when the entry is disposed)
// and the controller that starts, stops and saves recordings.
extern const Provider<VideoOverlayService> videoOverlayServiceProvider;
extern const Provider<RecordingController> recordingControllerProvider;

} // namespace corvanta
