#include "app/startup/composition_root.h"

#include "app/app_root.h"
#include "app/startup/evidence_command.h"
#include "app/wiring/auth_providers.h"
#include "app/wiring/core_providers.h"
#include "app/wiring/library_providers.h"
#include "app/wiring/record_providers.h"
#include "app/wiring/route_pages.h"
#include "app/wiring/settings_providers.h"
#include "core/async/fire_and_forget.h"
#include "core/async/run_on.h"
#include "core/async/with_timeout.h"
#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "core/platform/durable_files.h"
#include "core/platform/installation_config.h"
#include "core/platform/platform_info.h"
#include "core/platform/preferences_store.h"
#include "features/auth/data/shared_preferences_user_repository.h"
#include "features/compression/data/video_compression_service.h"
#include "features/library/data/recordings_schema.h"
#include "features/library/domain/recording_auto_delete_service.h"
#include "features/library/domain/recording_storage.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/domain/settings_controller.h"

#include <QDir>

namespace corvanta {

CompositionRoot::CompositionRoot() : CompositionRoot(Options{}) {}

CompositionRoot::CompositionRoot(Options options) : m_options(std::move(options)) {
    if (!m_options.openPreferences) {
        m_options.openPreferences = [](const AppFolders& folders) {
            return PreferencesStore::open(preferencesFilePath(folders));
        };
    }
    if (!m_options.createLogger) m_options.createLogger = [] { return std::make_shared<AppLogger>(); };
    if (!m_options.createApp) m_options.createApp = createDefaultApp;
}

QString CompositionRoot::preferencesFilePath(const AppFolders& folders) {
    return QDir(folders.applicationSupport).filePath(QStringLiteral("preferences.ini"));
}

template <class T>
QCoro::Task<T> CompositionRoot::waitFor(QCoro::Task<T> operation, QString label) {
    return withTimeout(std::move(operation), m_options.waitLimit, label + QStringLiteral(" ใช้เวลานานเกินไป"));
}

QCoro::Task<StartedApp> CompositionRoot::initialize() {
    const auto folders = m_options.folders;
    // 1–2. Logger and platform description.
    auto logger = m_options.createLogger();
    auto platform = std::make_shared<PlatformInfo>(PlatformInfo::current());
    // The installation's configuration is read before anything that depends on it.
    auto readConfig =
        runInBackground([folders] { return InstallationConfig::read(InstallationConfig::locate(folders)); });
    auto config = std::make_shared<InstallationConfig>(co_await std::move(readConfig));
    // Accounts, preferences, the database and captures live here: the user's alone.
    auto privateData = runInBackground([folder = folders.applicationSupport] { preparePrivateFolder(folder); });
    co_await std::move(privateData);
    // 3. The database object, not yet open.
    auto database = std::make_shared<AppDatabase>(logger, folders.applicationSupport, recordingsDatabaseSchema());
    // 4. The preferences store, within the time limit.
    auto preferences = co_await waitFor(m_options.openPreferences(folders), QStringLiteral("การโหลดการตั้งค่า"));
    // 5. The settings store.
    auto settingsRepository = std::make_shared<SharedPreferencesSettingsRepository>(preferences, logger);
    // 6. The account store over the same preferences store.
    auto userRepository = std::make_shared<SharedPreferencesUserRepository>(
        preferences, SharedPreferencesUserRepository::Options{
                         .initialAdminPassword = config->initialAdminPassword,
                         .generatedPasswordFile = SharedPreferencesUserRepository::generatedPasswordFilePath(folders),
                         .logger = logger,
                     });
    // 7. Seeds the initial administrator account on first start (no time limit).
    co_await userRepository->initialize();
    // 8. The initial settings (never fails).
    auto settings = std::make_shared<AppSettings>(co_await settingsRepository->load());
    // 9. The database, within the time limit.
    co_await waitFor(database->initialize(), QStringLiteral("การเปิดฐานข้อมูล"));
    // 10. The container with the start-up values.
    ServiceContainer::Overrides overrides;
    overrides.set(appLoggerProvider, logger)
        .set(platformInfoProvider, platform)
        .set(appDatabaseProvider, database)
        .set(settingsRepositoryProvider, std::shared_ptr<SettingsRepository>(settingsRepository))
        .set(initialSettingsProvider, settings)
        .set(userRepositoryProvider, std::shared_ptr<UserRepository>(userRepository))
        .set(installationConfigProvider, config)
        .set(appFoldersProvider, std::make_shared<AppFolders>(folders))
        .set(preferencesStoreProvider, preferences);
    auto container = std::make_unique<ServiceContainer>(std::move(overrides));
    // The journal first: everything after this may write to it, and it is flushed last at the end.
    auto journal = container->readShared(stationJournalProvider);
    // Compressions the last run was killed in the middle of, before any new one can start.
    auto settling = VideoCompressionService::settleInterrupted(container->readShared(recordingRepositoryProvider));
    const QStringList partialCopies = co_await std::move(settling);
    for (const auto& path : partialCopies)
        logger->info(QStringLiteral("Removed a partial compressed copy left by the last run: %1").arg(path));
    // Captures the last run was killed in the middle of go into the library, in the background,
    // whether or not anybody signs in.
    startCaptureRecovery(*container);
    // 11. The daily clean-up is planned from the settings the controller starts with, before the
    // first screen exists.
    auto& autoDelete = container->read(recordingAutoDeleteServiceProvider);
    const AppSettings current = container->read(settingsControllerProvider).state();
    co_await autoDelete.applySettings(current);
    // The last day's clips against their metadata and rows, in the background; findings are logged,
    // journaled and shown on the record page.
    fireAndForget(checkRecentEvidence(container->readShared(recordingRepositoryProvider),
                                      RecordingStorage(folders.documents).resolveRoot(current.storageFolder), logger,
                                      journal, container->readShared(evidenceAlertsProvider)),
                  logger.get());
    // 12–13.
    logger->info(QStringLiteral("Corvanta %1 started on %2").arg(QLatin1String(CORVANTA_VERSION), platform->operatingSystem));
    auto app = m_options.createApp(*container);
    if (!preferences->damagedCopy().isEmpty()) {
        logger->warning(QStringLiteral("The preferences file was damaged; it was kept as %1").arg(preferences->damagedCopy()));
        app->showMessage(QStringLiteral("ไฟล์การตั้งค่าเสียหาย ใช้ค่าที่อ่านได้ต่อ และเก็บไฟล์เดิมไว้ที่ %1")
                             .arg(preferences->damagedCopy()));
    }
    co_return StartedApp{std::move(container), std::move(app)};
}

StartedApp::StartedApp() = default;
StartedApp::StartedApp(std::unique_ptr<ServiceContainer> c, std::unique_ptr<AppRoot> a)
    : container(std::move(c)), app(std::move(a)) {}
StartedApp::StartedApp(StartedApp&&) noexcept = default;
StartedApp& StartedApp::operator=(StartedApp&&) noexcept = default;
StartedApp::~StartedApp() = default;

std::unique_ptr<AppRoot> createDefaultApp(ServiceContainer& container) {
    return std::make_unique<AppRoot>(appRootServices(container));
}

} // namespace corvanta
