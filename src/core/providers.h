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

// Accounts and sign-in.
class UserRepository;
class AuthController;
// Start-up value: the account store over the preferences store.
extern const Provider<UserRepository> userRepositoryProvider;
extern const Provider<AuthController> authControllerProvider;

} // namespace corvanta
