/*
 * Builds the recordings library around one repository, chosen by the installation configuration.
 * With no library database URL it is the local SQLite library; otherwise it is the PostgreSQL
 * registry, which is started at once and stopped when the container is disposed. The recent list,
 * the auto-delete service and other writers share that repository. Writers are handed a notice
 * that invalidates the recent list only if it was already read, and registry events about other
 * stations' rows refresh only those rows.
 */
#include "app/wiring/library_providers.h"

#include "core/async/clock.h"
#include "core/async/fire_and_forget.h"
#include "app/wiring/core_providers.h"
#include "core/platform/app_folders.h"
#include "core/platform/desktop_shell.h"
#include "core/platform/installation_config.h"
#include "core/platform/secret_store.h"
#include "features/library/data/postgres_recording_repository.h"
#include "features/library/data/recording_file_service.h"
#include "features/library/data/sqlite_recording_repository.h"
#include "features/library/domain/evidence_alerts.h"
#include "features/library/domain/recent_recordings.h"
#include "features/library/domain/recording_auto_delete_service.h"
#include "features/library/domain/recording_registry_events.h"
#include "features/library/domain/recording_storage.h"
#include "features/settings/domain/app_settings.h"
#include "features/settings/domain/settings_controller.h"

#include <QPointer>
#include "app/wiring/settings_providers.h"

namespace corvanta {

const Provider<RecordingRegistryEvents> recordingRegistryEventsProvider{
    "recordingRegistryEventsProvider", [](ServiceContainer& c) {
        // The flag tells the events object whether a shared registry is in use, using the same URL
        // test the repository makes.
        return std::make_shared<RecordingRegistryEvents>(!c.read(installationConfigProvider).libraryDatabaseUrl.isEmpty());
    }};

const Provider<RecordingRepository> recordingRepositoryProvider{
    "recordingRepositoryProvider", [](ServiceContainer& c) -> std::shared_ptr<RecordingRepository> {
        auto clock = c.readShared(clockProvider);
        const auto& config = c.read(installationConfigProvider);
        // An empty URL keeps everything local: the SQLite branch reads no events, settings or
        // logger.
        if (config.libraryDatabaseUrl.isEmpty())
            return std::make_shared<SqliteRecordingRepository>(c.readShared(appDatabaseProvider),
                                                               [clock] { return clock->now(); });
        auto events = c.readShared(recordingRegistryEventsProvider);
        auto settings = c.readShared(settingsControllerProvider);
        auto logger = c.readShared(appLoggerProvider);
        auto repository = std::make_shared<PostgresRecordingRepository>(PostgresRecordingRepository::Options{
            .connection = {.databaseUrl = config.libraryDatabaseUrl, .passwordFile = config.libraryPasswordFile},
            .secrets = SecretStore::createForPlatform(),
            .localDatabase = c.readShared(appDatabaseProvider),
            .events = events,
            .logger = logger,
            .stationName = [settings] { return settings->state().stationName; },
            .now = [clock] { return clock->now(); },
        });
        // Start runs in the background with the logger handed along, so the provider returns
        // without waiting for the connection.
        fireAndForget(repository->start(), logger.get());
        std::weak_ptr<PostgresRecordingRepository> weak = repository;
        // Disposal waits for the repository to stop, if the weak pointer still finds it.
        c.onDispose(recordingRepositoryProvider, [weak]() -> QCoro::Task<> {
            if (auto r = weak.lock()) co_await r->stop();
        });
        // Other stations' rows reach an open library: only the rows they name are read again.
        QObject::connect(events.get(), &RecordingRegistryEvents::rowsChanged, events.get(),
                         [&c](const QStringList& uuids) {
                             // With no list read yet there is nothing on screen to refresh, so the
                             // event is dropped rather than creating one.
                             if (c.contains(recentRecordingsProvider))
                                 fireAndForget(c.read(recentRecordingsProvider).refreshRows(uuids));
                         });
        return repository;
    }};

const Provider<RecentRecordings> recentRecordingsProvider{"recentRecordingsProvider", [](ServiceContainer& c) {
                                                              return std::make_shared<RecentRecordings>(
                                                                  c.readShared(recordingRepositoryProvider));
                                                          }};

const Provider<RecordingStorage> recordingStorageProvider{"recordingStorageProvider", [](ServiceContainer& c) {
                                                              return std::make_shared<RecordingStorage>(
                                                                  c.read(appFoldersProvider).documents);
                                                          }};

const Provider<RecordingAutoDeleteService> recordingAutoDeleteServiceProvider{
    "recordingAutoDeleteServiceProvider", [](ServiceContainer& c) {
        auto recordingsChanged = recordingsChangedNotice(c);
        // The service gets the change notice, so its changes reload the recent list, and the
        // journal, which is null in a container without folders.
        auto service = std::make_shared<RecordingAutoDeleteService>(
            c.readShared(recordingRepositoryProvider), c.readShared(appLoggerProvider), c.readShared(clockProvider),
            std::move(recordingsChanged), stationJournalIfSet(c));
        std::weak_ptr<RecordingAutoDeleteService> weak = service;
        c.onDispose(recordingAutoDeleteServiceProvider, [weak]() -> QCoro::Task<> {
            // Disposal is synchronous here; co_return only makes the lambda a coroutine returning
            // a task.
            if (auto s = weak.lock()) s->dispose();
            co_return;
        });
        return service;
    }};

const Provider<RecordingFileService> recordingFileServiceProvider{
    "recordingFileServiceProvider", [](ServiceContainer& c) {
        // Each file service gets its own desktop shell.
        return std::make_shared<RecordingFileService>(std::make_shared<DesktopShell>(), c.readShared(clockProvider));
    }};

const Provider<EvidenceAlerts> evidenceAlertsProvider{
    "evidenceAlertsProvider", [](ServiceContainer&) { return std::make_shared<EvidenceAlerts>(); }};

std::function<void()> recordingsChangedNotice(ServiceContainer& container) {
    // The QPointer goes null once the container is destroyed, so a late call then does nothing.
    return [alive = QPointer<ServiceContainer>(&container)] {
        if (alive) invalidateRecentRecordings(*alive);
    };
}

// Checking contains first avoids creating the recent list only to mark it stale.
void invalidateRecentRecordings(ServiceContainer& container) {
    // Only a list somebody has already read needs reloading.
    if (container.contains(recentRecordingsProvider)) container.read(recentRecordingsProvider).invalidate();
}

} // namespace corvanta
