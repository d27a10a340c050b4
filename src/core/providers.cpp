#include "core/providers.h"

#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "core/platform/app_folders.h"
#include "core/platform/installation_config.h"
#include "core/platform/platform_info.h"
#include "features/record/data/platform_camera_service.h"
#include "features/record/data/simulated_camera_service.h"
#include "features/record/presentation/camera_preview_controller.h"
#include "features/record/presentation/camera_session_controller.h"
#include "features/settings/settings_controller.h"
#include "features/settings/settings_repository.h"

namespace corvanta {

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
        return std::make_shared<SettingsController>(c.read(settingsRepositoryProvider), c.read(initialSettingsProvider));
    }};

// ---- Camera ------------------------------------------------------------------------------------

namespace {

QCoro::Task<> disposeCameraService(std::shared_ptr<CameraService> service) {
    if (service) co_await service->dispose();
}

} // namespace

const Provider<CameraService> cameraServiceProvider{"cameraServiceProvider", [](ServiceContainer& c) {
    const auto& config = c.read(installationConfigProvider);
    const auto& folders = c.read(appFoldersProvider);
    std::shared_ptr<CameraService> service;
    if (config.usesSimulatedCamera()) {
        service = std::make_shared<SimulatedCameraService>(SimulatedCameraService::optionsFrom(config, folders));
    } else {
        PlatformCameraService::Options options;
        options.temporaryFolder = folders.temporary;
        service = std::make_shared<PlatformCameraService>(options, c.readShared(appLoggerProvider));
    }
    std::weak_ptr<CameraService> weak = service;
    c.onDispose(cameraServiceProvider, [weak]() { return disposeCameraService(weak.lock()); });
    return service;
}};

const Provider<CameraSessionController> cameraSessionControllerProvider{
    "cameraSessionControllerProvider", [](ServiceContainer& c) {
        return std::make_shared<CameraSessionController>(c.readShared(cameraServiceProvider),
                                                         c.readShared(settingsControllerProvider),
                                                         c.readShared(appLoggerProvider));
    }};

const Provider<CameraPreviewController> cameraPreviewControllerProvider{
    "cameraPreviewControllerProvider",
    [](ServiceContainer& c) { return std::make_shared<CameraPreviewController>(c); }};

} // namespace corvanta
