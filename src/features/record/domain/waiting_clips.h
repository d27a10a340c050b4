#pragma once

#include "core/model/state_controller.h"
#include "features/library/domain/recording_storage.h"
#include "features/record/data/capture_recovery.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace corvanta {

class AppLogger;
class RecordingRepository;
class StationJournal;

struct WaitingClipsState {
    // Finished clips kept in the capture folder because the library could not take them.
    int waiting = 0;
    bool operator==(const WaitingClipsState&) const = default;
};

// Clips that are not in the library yet: what an earlier run left (a capture it was killed in
// the middle of, a clip whose save did not end) and clips whose save failed in this run (library
// disk full or gone). They stay in the program's own capture folder, are offered to the library
// again every `retryInterval` while any wait, and at every start; nothing is deleted before the
// library has it.
class WaitingClips final : public StateController<WaitingClipsState> {
    Q_OBJECT
public:
    struct Collaborators {
        QString folder; // the capture folder
        QString ffmpegProgram = QStringLiteral("ffmpeg");
        std::shared_ptr<RecordingStorage> storage;
        std::shared_ptr<RecordingRepository> repository;
        std::shared_ptr<AppLogger> logger;
        // The library folder setting as it is now: a clip goes where the library is when it is saved.
        std::function<QString()> storageFolder;
        // Called once rows were added (the library's list reloads).
        std::function<void()> recordingsChanged;
        std::chrono::milliseconds retryInterval{10000};
        std::shared_ptr<StationJournal> journal; // may be null
    };

    explicit WaitingClips(Collaborators collaborators, QObject* parent = nullptr);

    // At start: takes what a run that started before `before` left in the capture folder and
    // saves it; returns how many clips reached the library.
    [[nodiscard]] QCoro::Task<int> recoverAtStart(QDateTime before);
    // A clip whose save failed: its description (with the end time and the weight at the stop) is
    // written beside it and it waits. Throws FileSystemError when even that cannot be written.
    [[nodiscard]] QCoro::Task<> keep(RecordingStorage::FinalizeRequest request);
    // Offers every waiting clip to the library once; returns how many were saved.
    [[nodiscard]] QCoro::Task<int> saveWaiting();
    // How long a waiting clip rests between two attempts.
    void setRetryInterval(std::chrono::milliseconds interval) { m_retry.setInterval(interval); }
    // Container disposal: no further attempt is started.
    void dispose();

    [[nodiscard]] const QString& folder() const { return m_with.folder; }

private:
    void add(WaitingClip clip);
    void publishCount();

    Collaborators m_with;
    std::vector<WaitingClip> m_clips;
    QTimer m_retry;
    bool m_saving = false;
    bool m_again = false;
    bool m_disposed = false;
    QString m_lastProblem; // said once, not at every attempt
};

} // namespace corvanta
