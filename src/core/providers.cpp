/*
 * Defines the application's providers. Each provider has a name and a factory that builds its
 * service from a ServiceContainer, reading dependencies by reference through read or as shared
 * pointers through readShared. Providers with a null factory carry only a message and must be
 * overridden at start-up. Factories for services with running work register an onDispose task that
 * holds only a weak pointer, so disposal neither keeps the service alive nor touches one already
 * destroyed. A few providers act on other entries: the auto-delete service invalidates the recent
 * list after a pass, and sign-in changes invalidate the router.
 */
#include "core/providers.h"

#include "features/record/presentation/recording_controller.h"
#include "features/record/data/video_overlay_service.h"
#include "core/async/clock.h"
#include "core/async/fire_and_forget.h"
#include "app/router.h"
#include "core/database/app_database.h"
#include "core/permissions/media_permission_service.h"
#include "core/logging/app_logger.h"
#include "core/platform/app_folders.h"
#include "core/platform/installation_config.h"
#include "core/platform/platform_info.h"
#include "features/auth/auth_controller.h"
#include "features/auth/user_repository.h"
#include "features/scale/data/libserialport_driver.h"
#include "features/scale/data/serial_scale_service.h"
#include "features/scale/presentation/scale_controller.h"
#include "core/storage/recording_storage.h"
#include "features/recordings/recent_recordings.h"
#include "features/recordings/recording_auto_delete_service.h"
#include "features/recordings/sqlite_recording_repository.h"
#include "features/record/data/platform_camera_service.h"
#include "features/record/data/simulated_camera_service.h"
#include "features/record/presentation/camera_preview_controller.h"
#include "features/record/presentation/camera_session_controller.h"
#include "features/settings/settings_controller.h"
#include "features/settings/settings_repository.h"

namespace corvanta {

// A null factory: the container has nothing to build, and the third argument is the message given
// when the entry is read without having been overridden.
const Provider<AppLogger> appLoggerProvider{"appLoggerProvider", nullptr,
                                            "AppLogger provider must be overridden during bootstrap."};
const Provider<PlatformInfo> platformInfoProvider{"platformInfoProvider", nullptr,
                                                  "PlatformInfo provider must be overridden during bootstrap."};
const Provider<AppDatabase> appDatabaseProvider{"appDatabaseProvider", nullptr,
                                                "AppDatabase provider must be overridden during bootstrap."};
const Provider<SettingsRepository> settingsRepositoryProvider{
    "settingsRepositoryProvider", nullptr, "SettingsRepository provider must be overridden during bootstrap."};
const Provider<AppSettings> initialSettingsProvider{"initialSettingsProvider", nullptr,
                                                    "Initial settings must be injected during bootstrap."};
const Provider<InstallationConfig> installationConfigProvider{
    "installationConfigProvider", nullptr, "InstallationConfig provider must be overridden during bootstrap."};
const Provider<AppFolders> appFoldersProvider{"appFoldersProvider", nullptr,
                                              "AppFolders provider must be overridden during bootstrap."};

const Provider<SettingsController> settingsControllerProvider{
    "settingsControllerProvider", [](ServiceContainer& c) {
        // Every settings change but compression re-plans the daily clean-up.
        SettingsController::ScheduleApplier applySchedule = [&c](const AppSettings& settings) {
            return c.read(recordingAutoDeleteServiceProvider).applySettings(settings);
        };
        // The repository and the initial settings are read at build time, so both start-up values
        // must already be overridden.
        return std::make_shared<SettingsController>(c.read(settingsRepositoryProvider), c.read(initialSettingsProvider),
                                                    std::move(applySchedule));
    }};

// --- Recordings library ------------------------------------------------------------------------

const Provider<Clock> clockProvider{"clockProvider", [](ServiceContainer&) -> std::shared_ptr<Clock> {
                                        return std::make_shared<SystemClock>();
                                    }};

const Provider<RecordingRepository> recordingRepositoryProvider{
    "recordingRepositoryProvider", [](ServiceContainer& c) -> std::shared_ptr<RecordingRepository> {
        // The clock is held as a shared pointer inside the time callback, so it lives as long as
        // the repository that calls it, even after its own container entry changes.
        auto clock = c.readShared(clockProvider);
        return std::make_shared<SqliteRecordingRepository>(c.readShared(appDatabaseProvider),
                                                           [clock] { return clock->now(); });
    }};

const Provider<RecentRecordings> recentRecordingsProvider{"recentRecordingsProvider", [](ServiceContainer& c) {
                                                              // The recent list shares the same repository
                                                              // instance, so both see one database connection.
                                                              return std::make_shared<RecentRecordings>(
                                                                  c.readShared(recordingRepositoryProvider));
                                                          }};

const Provider<RecordingStorage> recordingStorageProvider{"recordingStorageProvider", [](ServiceContainer& c) {
                                                              // Recordings are stored under the documents folder
                                                              // taken from AppFolders.
                                                              return std::make_shared<RecordingStorage>(
                                                                  c.read(appFoldersProvider).documents);
                                                          }};

const Provider<RecordingAutoDeleteService> recordingAutoDeleteServiceProvider{
    "recordingAutoDeleteServiceProvider", [](ServiceContainer& c) {
        // Only a list somebody has already read needs reloading after a pass.
        auto recordingsChanged = [&c] {
            if (c.contains(recentRecordingsProvider)) c.read(recentRecordingsProvider).invalidate();
        };
        // The change callback captures the container by reference and reads the recent list only
        // when a pass reports changes.
        auto service = std::make_shared<RecordingAutoDeleteService>(
            c.readShared(recordingRepositoryProvider), c.readShared(appLoggerProvider), c.readShared(clockProvider),
            std::move(recordingsChanged));
        // The disposal task holds only a weak pointer; if the service has already been destroyed,
        // dispose is skipped.
        std::weak_ptr<RecordingAutoDeleteService> weak = service;
        c.onDispose(recordingAutoDeleteServiceProvider, [weak]() -> QCoro::Task<> {
            if (auto s = weak.lock()) s->dispose();
            co_return;
        });
        return service;
    }};

// --- Scale ---
const Provider<ScaleService> scaleServiceProvider{
    "scaleServiceProvider", [](ServiceContainer& c) -> std::shared_ptr<ScaleService> {
        // The serial service owns its libserialport driver outright through the unique pointer.
        auto service = std::make_shared<SerialScaleService>(std::make_unique<LibSerialPortDriver>());
        c.onDispose(scaleServiceProvider, [service = std::weak_ptr<ScaleService>(service)]() -> QCoro::Task<> {
            // The disposal task awaits disconnect, so it completes only after the scale's
            // disconnect task has finished.
            if (auto alive = service.lock()) co_await alive->disconnect();
        });
        return service;
    }};

const Provider<ScaleController> scaleControllerProvider{
    "scaleControllerProvider", [](ServiceContainer& c) {
        // The controller is handed the scale service and the settings controller as read from the
        // container, which builds those two entries first.
        auto controller =
            std::make_shared<ScaleController>(c.read(scaleServiceProvider), c.read(settingsControllerProvider));
        c.onDispose(scaleControllerProvider, [controller = std::weak_ptr<ScaleController>(controller)]() -> QCoro::Task<> {
            if (auto alive = controller.lock()) alive->dispose();
            co_return;
        });
        return controller;
    }};

// --- Accounts and sign-in ---
const Provider<UserRepository> userRepositoryProvider{"userRepositoryProvider", nullptr,
                                                      "UserRepository provider must be overridden during bootstrap."};
const Provider<AuthController> authControllerProvider{
    "authControllerProvider", [](ServiceContainer& c) { return std::make_shared<AuthController>(c); }};
// ---- Camera ------------------------------------------------------------------------------------

namespace {

// Receives the result of weak.lock(): null means the service is already gone and nothing is done;
// otherwise its dispose task is awaited to completion.
QCoro::Task<> disposeCameraService(std::shared_ptr<CameraService> service) {
    if (!service) co_return;
    auto closing = service->dispose();
    co_await std::move(closing);
}

} // namespace

const Provider<CameraService> cameraServiceProvider{"cameraServiceProvider", [](ServiceContainer& c) {
    // Both the configuration and the folders are start-up values, so reading them fails unless
    // start-up has overridden them.
    const auto& config = c.read(installationConfigProvider);
    const auto& folders = c.read(appFoldersProvider);
    std::shared_ptr<CameraService> service;
    // The installation configuration alone decides the implementation. The simulator derives its
    // options from the configuration and folders, and the platform camera is given only the
    // temporary folder.
    if (config.usesSimulatedCamera()) {
        service = std::make_shared<SimulatedCameraService>(SimulatedCameraService::optionsFrom(config, folders),
                                                           c.readShared(appLoggerProvider));
    } else {
        PlatformCameraService::Options options;
        options.temporaryFolder = folders.temporary;
        service = std::make_shared<PlatformCameraService>(options, c.readShared(appLoggerProvider));
    }
    std::weak_ptr<CameraService> weak = service;
    // Not a coroutine lambda: it locks the weak pointer when disposal runs and returns the
    // helper's task, which does the awaiting.
    c.onDispose(cameraServiceProvider, [weak]() { return disposeCameraService(weak.lock()); });
    return service;
}};

const Provider<CameraSessionController> cameraSessionControllerProvider{
    "cameraSessionControllerProvider", [](ServiceContainer& c) {
        // The session shares the camera service, the settings controller and the logger with the
        // other entries that read them.
        return std::make_shared<CameraSessionController>(c.readShared(cameraServiceProvider),
                                                         c.readShared(settingsControllerProvider),
                                                         c.readShared(appLoggerProvider));
    }};

const Provider<CameraPreviewController> cameraPreviewControllerProvider{
    "cameraPreviewControllerProvider",
    [](ServiceContainer& c) { return std::make_shared<CameraPreviewController>(c); }};

// --- Frame ---
const Provider<AppRouter> appRouterProvider{"appRouterProvider", [](ServiceContainer& c) {
                                                // The sign-in state is read first, so each new
                                                // router is built for the state current at that
                                                // moment.
                                                auto& auth = c.read(authControllerProvider);
                                                auto router = std::make_shared<AppRouter>(auth.state());
                                                // Observing the sign-in state: any change replaces the router.
                                                QObject::connect(&auth, &ControllerBase::changed, router.get(),
                                                                 [&c] { c.invalidate(appRouterProvider); });
                                                return router;
                                            }};

const Provider<MediaPermissionService> mediaPermissionServiceProvider{
    "mediaPermissionServiceProvider", [](ServiceContainer&) { return std::make_shared<MediaPermissionService>(); }};

// ---- Recording workflow ------------------------------------------------------------------------

const Provider<VideoOverlayService> videoOverlayServiceProvider{
    "videoOverlayServiceProvider", [](ServiceContainer& c) {
        VideoOverlayService::Options options;
        const auto& fontFile = c.read(installationConfigProvider).overlayFontFile;
        // An empty font setting falls back to the installation's default overlay font file.
        options.fontFile = fontFile.isEmpty() ? InstallationConfig::defaultOverlayFontFile() : fontFile;
        options.programFolder = c.read(appFoldersProvider).programFolder;
        auto service = std::make_shared<VideoOverlayService>(std::move(options));
        std::weak_ptr<VideoOverlayService> weak = service;
        c.onDispose(videoOverlayServiceProvider, [weak]() -> QCoro::Task<> {
            // cancel is called without awaiting anything, so disposal does not wait for a burn to
            // wind down.
            if (auto alive = weak.lock()) alive->cancel();
            co_return;
        });
        return service;
    }};

namespace {

// The shared pointer keeps the controller alive until recovery finishes, even after its container
// entry is disposed; the recovery's result is discarded.
QCoro::Task<> recoverLeftovers(std::shared_ptr<RecordingController> controller, QString folder) {
    auto recovering = controller->recoverLeftoverCaptures(std::move(folder));
    (void)co_await std::move(recovering);
}

} // namespace

const Provider<RecordingController> recordingControllerProvider{
    "recordingControllerProvider", [](ServiceContainer& c) {
        auto controller = std::make_shared<RecordingController>(c);
        // Captures an earlier run left behind go into the library before anything else is recorded.
        fireAndForget(recoverLeftovers(controller, c.read(appFoldersProvider).temporary),
                      c.readShared(appLoggerProvider).get());
        // The disposal task holds only a weak pointer; a controller that is already destroyed is
        // skipped.
        std::weak_ptr<RecordingController> weak = controller;
        c.onDispose(recordingControllerProvider, [weak]() -> QCoro::Task<> {
            if (auto alive = weak.lock()) alive->dispose();
            co_return;
        });
        return controller;
    }};

} // namespace corvanta
