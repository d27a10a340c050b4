/*
 * Tells the service container how to build each recordings service: the SQLite repository, the
 * recent list over that repository, storage under the documents folder, the daily clean-up service
 * and the file service. The clean-up service reports changes through invalidateRecentRecordings,
 * which reloads the recent list only when the container already holds one. Its disposal hook
 * reaches the service through a weak pointer.
 */
#include "features/recordings/recordings_providers.h"

#include "core/async/clock.h"
#include "core/container/core_providers.h"
#include "core/platform/app_folders.h"
#include "core/platform/desktop_shell.h"
#include "features/recordings/data/recording_file_service.h"
#include "features/recordings/data/sqlite_recording_repository.h"
#include "features/recordings/domain/recent_recordings.h"
#include "features/recordings/domain/recording_auto_delete_service.h"
#include "features/recordings/domain/recording_storage.h"

namespace corvanta {

const Provider<RecordingRepository> recordingRepositoryProvider{
    "recordingRepositoryProvider", [](ServiceContainer& c) -> std::shared_ptr<RecordingRepository> {
        // The lambda holds the clock itself, so every call reads the current time from it rather
        // than a time fixed at build.
        auto clock = c.readShared(clockProvider);
        return std::make_shared<SqliteRecordingRepository>(c.readShared(appDatabaseProvider),
                                                           [clock] { return clock->now(); });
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
        // The callback keeps a reference to the container, so it relies on the container outliving
        // the service.
        auto recordingsChanged = [&c] { invalidateRecentRecordings(c); };
        auto service = std::make_shared<RecordingAutoDeleteService>(
            c.readShared(recordingRepositoryProvider), c.readShared(appLoggerProvider), c.readShared(clockProvider),
            std::move(recordingsChanged));
        // The weak pointer keeps the dispose hook from holding the service alive; if the service
        // is already gone, the hook does nothing.
        std::weak_ptr<RecordingAutoDeleteService> weak = service;
        c.onDispose(recordingAutoDeleteServiceProvider, [weak]() -> QCoro::Task<> {
            if (auto s = weak.lock()) s->dispose();
            co_return;
        });
        return service;
    }};

const Provider<RecordingFileService> recordingFileServiceProvider{
    "recordingFileServiceProvider", [](ServiceContainer& c) {
        // Each file service gets a DesktopShell of its own, built here rather than read from the
        // container.
        return std::make_shared<RecordingFileService>(std::make_shared<DesktopShell>(), c.readShared(clockProvider));
    }};

// When the container holds no recent list yet, this does nothing.
void invalidateRecentRecordings(ServiceContainer& container) {
    // Only a list somebody has already read needs reloading.
    if (container.contains(recentRecordingsProvider)) container.read(recentRecordingsProvider).invalidate();
}

} // namespace corvanta
