#include "core/providers.h"

#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "core/platform/app_folders.h"
#include "core/platform/installation_config.h"
#include "core/platform/platform_info.h"
#include "features/scale/data/libserialport_driver.h"
#include "features/scale/data/serial_scale_service.h"
#include "features/scale/presentation/scale_controller.h"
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

// --- Scale ---
const Provider<ScaleService> scaleServiceProvider{
    "scaleServiceProvider", [](ServiceContainer& c) -> std::shared_ptr<ScaleService> {
        auto service = std::make_shared<SerialScaleService>(std::make_unique<LibSerialPortDriver>());
        c.onDispose(scaleServiceProvider, [service = std::weak_ptr<ScaleService>(service)]() -> QCoro::Task<> {
            if (auto alive = service.lock()) co_await alive->disconnect();
        });
        return service;
    }};

const Provider<ScaleController> scaleControllerProvider{
    "scaleControllerProvider", [](ServiceContainer& c) {
        auto controller =
            std::make_shared<ScaleController>(c.read(scaleServiceProvider), c.read(settingsControllerProvider));
        c.onDispose(scaleControllerProvider, [controller = std::weak_ptr<ScaleController>(controller)]() -> QCoro::Task<> {
            if (auto alive = controller.lock()) alive->dispose();
            co_return;
        });
        return controller;
    }};

} // namespace corvanta
