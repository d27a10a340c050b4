/*
 * Builds the container a test runs against. The database is opened and the settings seeded before
 * the container exists. The logger, database, settings, folders and installation config then go in
 * as overrides. Disposal runs at most once.
 */
#include "support/test_container.h"

#include "core/async/clock.h"
#include "app/wiring/core_providers.h"
#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "features/library/data/recordings_schema.h"
#include "app/wiring/settings_providers.h"
#include "support/run_task.h"

namespace corvanta::test {

InstallationConfig TestContainer::simulatedCamera() {
    InstallationConfig config;
    config.cameraBackend = QStringLiteral("simulated");
    return config;
}

// The database initializer reads `logger`, so it relies on `logger` being declared before
// `database` in the struct.
TestContainer::TestContainer(const TempProfile& profile, Setup setup)
    : logger(std::make_shared<AppLogger>(AppLogger::Options{false})),
      database(std::make_shared<AppDatabase>(logger, profile.folders().applicationSupport, recordingsDatabaseSchema())),
      settingsRepository(std::make_shared<MemorySettingsRepository>()) {
    // Blocks until the schema is in place, so no provider can reach a database that is not yet
    // opened.
    runTask(database->initialize());
    settingsRepository->stored = setup.settings;
    ServiceContainer::Overrides overrides;
    overrides.set(appLoggerProvider, logger)
        .set(appDatabaseProvider, database)
        .set(settingsRepositoryProvider, std::shared_ptr<SettingsRepository>(settingsRepository))
        .set(initialSettingsProvider, std::make_shared<AppSettings>(setup.settings))
        .set(installationConfigProvider, std::make_shared<InstallationConfig>(setup.config))
        .set(appFoldersProvider, std::make_shared<AppFolders>(profile.folders()));
    if (setup.clock) overrides.set(clockProvider, setup.clock);
    overrides.append(std::move(setup.overrides)); // the test's own entries win
    container = std::make_unique<ServiceContainer>(std::move(overrides));
}

TestContainer::~TestContainer() { shutdown(); }

void TestContainer::shutdown() {
    if (!container) return;
    // Waits up to 30 seconds for the container's disposal; the null check above makes the
    // destructor's later call do nothing.
    runTask(container->shutdown(), std::chrono::seconds(30));
    container.reset();
}

} // namespace corvanta::test
