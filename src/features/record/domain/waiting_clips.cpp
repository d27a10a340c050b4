/*
 * Holds the clips that are not in the library yet, one per temporary video path, hands them to
 * storage to finalize, then registers each saved clip in the repository. Clips come in through
 * recoverAtStart, from leftovers in the capture folder, and through keep, after a failed save;
 * both end in publishCount, which publishes the count and runs the retry timer while clips wait.
 * Each timer tick starts saveWaiting in the background; one pass runs at a time, and a call during
 * a pass makes that pass go round again. After every await a QPointer check ends the work if the
 * object is gone.
 */
#include "features/record/domain/waiting_clips.h"

#include "core/async/fire_and_forget.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "features/library/domain/recording.h"
#include "features/library/domain/recording_journal.h"
#include "features/library/domain/recording_repository.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace corvanta {

namespace {

// Wraps saveWaiting so the timer can hand a coroutine to fireAndForget; the saved count is
// dropped.
QCoro::Task<> attempt(WaitingClips* clips) {
    auto saving = clips->saveWaiting();
    (void)co_await std::move(saving);
}

} // namespace

WaitingClips::WaitingClips(Collaborators collaborators, QObject* parent)
    : StateController(WaitingClipsState{}, parent), m_with(std::move(collaborators)) {
    m_retry.setInterval(m_with.retryInterval);
    connect(&m_retry, &QTimer::timeout, this, [this] { fireAndForget(attempt(this), m_with.logger.get()); });
}

void WaitingClips::dispose() {
    // The flag ends a running pass between clips and makes publishCount keep the timer stopped
    // from now on.
    m_disposed = true;
    m_retry.stop();
}

void WaitingClips::add(WaitingClip clip) {
    // Clips are kept one per temporary video path: a second clip for the same path replaces the
    // first, so recovering a leftover that already waits keeps a single entry.
    const auto same = [&](const WaitingClip& kept) { return kept.request.tempVideoPath == clip.request.tempVideoPath; };
    if (auto it = std::find_if(m_clips.begin(), m_clips.end(), same); it != m_clips.end()) {
        *it = std::move(clip);
    } else {
        m_clips.push_back(std::move(clip));
    }
}

void WaitingClips::publishCount() {
    // The timer runs exactly while clips wait and the object is not disposed; start is called only
    // when the timer is idle, because starting a running QTimer would restart its interval.
    if (m_clips.empty() || m_disposed) {
        m_retry.stop();
    } else if (!m_retry.isActive()) {
        m_retry.start();
    }
    const int count = int(m_clips.size());
    if (state().waiting != count) publish({.waiting = count});
}

QCoro::Task<int> WaitingClips::recoverAtStart(QDateTime before) {
    QStringList problems;
    QPointer<WaitingClips> self(this);
    auto collecting = collectLeftovers(m_with.folder, m_with.ffmpegProgram, before, &problems);
    std::vector<WaitingClip> found = co_await std::move(collecting);
    // If the object went away during collection, none of its members are touched and no clip is
    // counted.
    if (!self) co_return 0;
    for (const auto& problem : problems)
        m_with.logger->error(QStringLiteral("A capture left behind could not be recovered: ") + problem);
    for (auto& clip : found) add(std::move(clip));
    publishCount();
    // Found clips are offered at once; if a pass is already running, this call returns 0 and that
    // pass goes round again.
    auto saving = saveWaiting();
    co_return co_await std::move(saving);
}

QCoro::Task<> WaitingClips::keep(RecordingStorage::FinalizeRequest request) {
    QPointer<WaitingClips> self(this);
    WaitingClip clip{std::move(request)};
    auto describing = describeWaitingClip(clip);
    // If describing throws, the exception leaves this coroutine, and the clip is neither logged
    // nor added.
    co_await std::move(describing);
    if (!self) co_return;
    m_with.logger->warning(
        QStringLiteral("The clip could not be saved into the library; it waits at %1").arg(clip.request.tempVideoPath));
    if (m_with.journal)
        m_with.journal->record(JournalKind::clipWaiting, {{"trackingNumber", clip.request.trackingNumber},
                                                          {"file", QFileInfo(clip.request.tempVideoPath).fileName()}});
    add(std::move(clip));
    publishCount();
}

QCoro::Task<int> WaitingClips::saveWaiting() {
    if (m_saving) {
        // One pass at a time; the one under way goes round once more.
        m_again = true;
        co_return 0;
    }
    m_saving = true;
    QPointer<WaitingClips> self(this);
    // These copies live in the coroutine frame and keep the collaborators alive across every await
    // below.
    const auto storage = m_with.storage;
    const auto repository = m_with.repository;
    const auto logger = m_with.logger;
    int saved = 0;
    do {
        m_again = false;
        // Works on a snapshot, because m_clips is erased from during the pass and keep may add to
        // it while a save is awaited.
        const std::vector<WaitingClip> clips = m_clips;
        for (const auto& clip : clips) {
            if (m_disposed) break;
            RecordingStorage::FinalizeRequest request = clip.request;
            // The folder is read for each clip, so a setting changed between attempts applies to
            // the next one.
            if (m_with.storageFolder) request.storageFolder = m_with.storageFolder();
            std::optional<Recording> recording;
            QString problem;
            try {
                auto finalizing = storage->finalize(request);
                recording = co_await std::move(finalizing);
            } catch (...) {
                problem = errorText(std::current_exception());
            }
            if (!self) co_return saved;
            if (!recording) {
                // A failure is logged only when its text differs from the last one, so a full disk
                // that fails at every retry is reported once until the problem changes.
                if (problem != m_lastProblem)
                    logger->warning(QStringLiteral("A clip still waits for the library (%1): %2")
                                        .arg(clip.request.tempVideoPath, problem));
                m_lastProblem = problem;
                continue;
            }
            m_lastProblem.clear();
            const auto kind = clip.request.recovered ? JournalKind::clipRecovered : JournalKind::clipSavedLater;
            if (m_with.journal) m_with.journal->record(kind, journalDetailsOf(*recording));
            const QString path = clip.request.tempVideoPath;
            // The clip is removed by path before registration, so a failed insert does not make it
            // wait and be finalized a second time.
            m_clips.erase(std::remove_if(m_clips.begin(), m_clips.end(),
                                         [&](const WaitingClip& kept) { return kept.request.tempVideoPath == path; }),
                          m_clips.end());
            publishCount();
            try {
                auto inserting = repository->insert(*recording);
                co_await std::move(inserting);
            } catch (...) {
                // In the library with its metadata, unregistered: the evidence check names it.
                logger->error(QStringLiteral("A waiting clip was saved but could not be registered (%1): %2")
                                  .arg(recording->localPath, errorText(std::current_exception())));
            }
            // Runs whether the insert succeeded or not.
            auto settling = settleClip(path);
            co_await std::move(settling);
            if (!self) co_return saved;
            logger->warning((clip.request.recovered
                                 ? QStringLiteral("A recording interrupted by the program's end was recovered: %1")
                                 : QStringLiteral("A clip that waited for the library was saved: %1"))
                                .arg(recording->localPath));
            ++saved;
        }
    } while (m_again && !m_disposed);
    m_saving = false;
    publishCount();
    if (saved > 0 && m_with.recordingsChanged) m_with.recordingsChanged();
    co_return saved;
}

} // namespace corvanta
