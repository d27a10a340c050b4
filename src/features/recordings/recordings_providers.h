#pragma once

#include "core/container/service_container.h"

namespace corvanta {

class RecordingRepository;
class RecentRecordings;
class RecordingStorage;
class RecordingAutoDeleteService;

// Recordings library: repository, recent list, storage and the daily clean-up.
extern const Provider<RecordingRepository> recordingRepositoryProvider;
extern const Provider<RecentRecordings> recentRecordingsProvider;
extern const Provider<RecordingStorage> recordingStorageProvider;
extern const Provider<RecordingAutoDeleteService> recordingAutoDeleteServiceProvider;

} // namespace corvanta
