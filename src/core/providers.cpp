#include "core/providers.h"

#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "core/platform/app_folders.h"
#include "core/platform/installation_config.h"
#include "core/platform/platform_info.h"
#include "features/auth/auth_controller.h"
#include "features/auth/user_repository.h"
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

// Accounts and sign-in.
const Provider<UserRepository> userRepositoryProvider{"userRepositoryProvider", nullptr,
                                                      "UserRepository provider must be overridden during bootstrap."};
const Provider<AuthController> authControllerProvider{
    "authControllerProvider", [](ServiceContainer& c) { return std::make_shared<AuthController>(c); }};

} // namespace corvanta
