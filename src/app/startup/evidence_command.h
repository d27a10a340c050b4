#pragma once

#include "core/platform/app_folders.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>

namespace corvanta {

class AppLogger;
class EvidenceAlerts;
class RecordingRepository;
class StationJournal;

// `corvanta --verify [clip or folder ...]`: checks each clip against its metadata file and its
// database row, prints one line per clip and a summary through `print`, and gives the exit code
// (EvidenceCheck::exitCode; 4 when the check itself could not run). Without a path, the library
// folder the settings name is checked.
[[nodiscard]] QCoro::Task<int> runEvidenceCommand(QStringList paths, AppFolders folders,
                                                  std::function<void(const QString&)> print);

// The start-up check of the last day's clips: today's and yesterday's folders under `root`.
// Anything not intact is logged as a warning; altered and missing clips are journaled and counted
// in `alerts` for the operator (either may be null). Never throws.
[[nodiscard]] QCoro::Task<> checkRecentEvidence(std::shared_ptr<RecordingRepository> repository, QString root,
                                                std::shared_ptr<AppLogger> logger,
                                                std::shared_ptr<StationJournal> journal = nullptr,
                                                std::shared_ptr<EvidenceAlerts> alerts = nullptr);

} // namespace corvanta
