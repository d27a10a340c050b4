#pragma once

#include "core/container/service_container.h"

#include <functional>

namespace corvanta {

class RecordingRepository;
class RecentRecordings;
class RecordingStorage;
class RecordingAutoDeleteService;
class RecordingFileService;
class RecordingRegistryEvents;
class EvidenceAlerts;

// Recordings library: repository, recent list, storage and the daily clean-up. The repository is
// the desk's own SQLite library, or the shared PostgreSQL registry when the installation
// configuration names one ([library] database_url).
extern const Provider<RecordingRepository> recordingRepositoryProvider;
// Rows other stations changed and the rows still waiting to be sent (a shared registry only).
extern const Provider<RecordingRegistryEvents> recordingRegistryEventsProvider;
extern const Provider<RecentRecordings> recentRecordingsProvider;
extern const Provider<RecordingStorage> recordingStorageProvider;
extern const Provider<RecordingAutoDeleteService> recordingAutoDeleteServiceProvider;
// The clip file actions (trash, show in folder, play, share) through the desktop shell.
extern const Provider<RecordingFileService> recordingFileServiceProvider;
// What the start-up evidence check found wrong, shown on the record page.
extern const Provider<EvidenceAlerts> evidenceAlertsProvider;

// What a writer of rows calls afterwards: the recent list reloads, when somebody has read it.
void invalidateRecentRecordings(ServiceContainer& container);
// The same, handed to a writer; harmless once the container is gone.
[[nodiscard]] std::function<void()> recordingsChangedNotice(ServiceContainer& container);

} // namespace corvanta
