#pragma once

#include "features/library/domain/recording_storage.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvanta {

class AppLogger;
class RecordingRepository;

// What is written beside a running capture so that, should the program stop before the clip is
// saved, the next start can save it: everything of the finalisation but the end time and file.
[[nodiscard]] QByteArray describeCapture(const RecordingStorage::FinalizeRequest& request);
// None when the text is not such a description.
[[nodiscard]] std::optional<RecordingStorage::FinalizeRequest> readCaptureDescription(const QByteArray& text);

// A capture found in the temporary folder with no program writing it any more, finished into a
// clip (its last incomplete fragment cut off, sound joined) and ready for the library.
struct RecoveredCapture {
    RecordingStorage::FinalizeRequest request; // tempVideoPath is the finished clip; recovered set
    QString capturePath;
};

// Finishes every capture left in `folder` by an earlier run (described before `before`). A
// capture that cannot be finished stays where it is, with its reason in `problems`; nothing is
// deleted that was not saved.
[[nodiscard]] QCoro::Task<std::vector<RecoveredCapture>> recoverCaptures(QString folder, QString ffmpegProgram,
                                                                         QDateTime before,
                                                                         QStringList* problems = nullptr);
// Removes what is left of a capture once its clip is in the library.
[[nodiscard]] QCoro::Task<> discardCapture(QString capturePath);

// Saves into the library, marked as recovered, the captures an earlier run (one that started
// before `before`) left in `temporaryFolder` when it ended mid-recording; returns how many were
// saved. `recordingsChanged` is called when any was.
struct CaptureRecovery {
    std::shared_ptr<RecordingStorage> storage;
    std::shared_ptr<RecordingRepository> repository;
    std::shared_ptr<AppLogger> logger;
    std::function<void()> recordingsChanged;
};
[[nodiscard]] QCoro::Task<int> recoverLeftoverCaptures(CaptureRecovery into, QString temporaryFolder, QDateTime before,
                                                       QString ffmpegProgram = QStringLiteral("ffmpeg"));

} // namespace corvanta
