/*
 * Drives the sync screen's state from the Google service and the recordings repository, publishing
 * a new SyncState after each step. Each coroutine copies the collaborators it needs into locals
 * and checks a QPointer to itself after awaits, so it can run on after the controller is destroyed
 * without touching it. An upload pass reads the queue once and uploads rows one after another,
 * sending each upload's fractions through a ProgressChain. m_storedTokenUnread links the startup
 * restore to the next signIn.
 */
#include "features/sync/domain/sync_controller.h"

#include "core/async/clock.h"
#include "core/async/fire_and_forget.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "core/platform/data_protection.h"
#include "features/auth/domain/auth_controller.h"
#include "features/library/domain/recent_recordings.h"
#include "features/library/domain/recording_repository.h"
#include "features/settings/domain/settings_controller.h"
#include "features/sync/data/google_drive_service.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <memory>
#include <optional>

namespace corvanta {

namespace {

// The progress writes of one upload. Each write starts only after the one before it has finished,
// so the fractions reach the database in the order they were reported; `drained` waits for the
// last one, so that no progress write can land after the recording's final status.
class ProgressChain final {
public:
    ProgressChain(std::shared_ptr<RecordingRepository> repository, QString uuid, std::shared_ptr<AppLogger> logger)
        : m_repository(std::move(repository)), m_uuid(std::move(uuid)), m_logger(std::move(logger)) {}

    // The new promise becomes the tail before the write starts, so the next append chains behind
    // this one. Example: appending 0.25 then 0.5 makes the 0.5 write await the 0.25 write's
    // future.
    void append(double fraction) {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        std::optional<QFuture<void>> previous = m_tail;
        m_tail = promise->future();
        fireAndForget(write(std::move(previous), m_repository, m_uuid, fraction, promise, m_logger));
    }

    [[nodiscard]] QCoro::Task<> drained() const {
        if (!m_tail) co_return;
        QFuture<void> tail = *m_tail;
        co_await tail;
    }

private:
    static QCoro::Task<> write(std::optional<QFuture<void>> previous, std::shared_ptr<RecordingRepository> repository,
                               QString uuid, double fraction, std::shared_ptr<QPromise<void>> done,
                               std::shared_ptr<AppLogger> logger) {
        if (previous) co_await *previous;
        try {
            co_await repository->updateUploadProgress(uuid, fraction);
        } catch (...) {
            // Only the shown progress is lost; the recording's final status is written after this.
            if (logger) logger->warning(QStringLiteral("Upload progress not stored: ") + errorText(std::current_exception()));
        }
        // Finished whether or not the update failed, so a lost write never stalls later writes or
        // drained.
        done->finish();
    }

    std::shared_ptr<RecordingRepository> m_repository;
    QString m_uuid;
    std::shared_ptr<AppLogger> m_logger;
    std::optional<QFuture<void>> m_tail;
};

// Any other status, uploading included, is left out of a pass.
bool isQueued(const Recording& recording) {
    return recording.syncStatus == SyncStatus::pending || recording.syncStatus == SyncStatus::failed;
}

} // namespace

SyncController::SyncController(Collaborators collaborators)
    : StateController(SyncState{}), m_with(std::move(collaborators)) {
    fireAndForget(restoreSession());
}

QString SyncController::friendlyError(const std::exception_ptr& error) {
    try {
        // Rethrown only to test its type; a null pointer skips the test and goes on to errorText.
        if (error) std::rethrow_exception(error);
    } catch (const ProtectionUnavailableError&) {
        return secretStoreUnavailableMessage;
    } catch (...) {
    }
    const QString text = errorText(error);
    // The quota case is found by text: any message containing either phrase, whatever its type,
    // becomes driveFullMessage.
    if (text.contains(QLatin1String("storageQuotaExceeded")) || text.contains(QLatin1String("Insufficient Storage")))
        return driveFullMessage;
    return text;
}

bool SyncController::hasPermission(AppPermission permission) {
    if (m_with.auth->state().has(permission)) return true;
    // A refusal leaves its message in the state, and callers return without doing anything else.
    publish(state().copyWith({.error = noPermissionMessage}));
    return false;
}

void SyncController::recordingsChanged() {
    if (m_with.recordingsChanged) m_with.recordingsChanged();
}

QCoro::Task<> SyncController::restoreSession() {
    QPointer<SyncController> self(this);
    auto google = m_with.google;
    std::optional<QString> email;
    std::exception_ptr failure;
    bool restored = false;
    try {
        restored = co_await google->restoreSession();
        if (restored) email = co_await google->currentUserEmail();
    } catch (const ProtectionUnavailableError&) {
        failure = std::current_exception();
        // Marks the stored token for a retry by the next signIn instead of sending the operator to
        // the browser.
        if (self) m_storedTokenUnread = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        // A whole new state: signed out, restore finished, message set.
        publish(SyncState{.restoringSession = false, .error = friendlyError(failure)});
        co_return;
    }
    publish(SyncState{.signedIn = restored, .restoringSession = false, .accountEmail = email});
}

QCoro::Task<bool> SyncController::retryStoredToken() {
    auto google = m_with.google;
    QPointer<SyncController> self(this);
    // A failure other than the store's ends the retry: the browser flow replaces the token.
    bool restored = false;
    try {
        restored = co_await google->restoreSession();
    } catch (const ProtectionUnavailableError&) {
        // A store still unavailable keeps the flag set, so the next sign-in tries the token again.
        throw;
    } catch (...) {
    }
    if (self) m_storedTokenUnread = false;
    co_return restored;
}

QCoro::Task<> SyncController::signIn() {
    if (!hasPermission(AppPermission::syncGoogleSignIn)) co_return;
    QPointer<SyncController> self(this);
    // Naming no error, this change also clears any earlier message.
    publish(state().copyWith({.signingIn = true}));
    auto google = m_with.google;
    QString email;
    try {
        bool restored = false;
        if (m_storedTokenUnread) restored = co_await retryStoredToken();
        if (!restored) co_await google->signIn();
        email = co_await google->currentUserEmail();
    } catch (...) {
        if (self) publish(state().copyWith({.signingIn = false, .error = friendlyError(std::current_exception())}));
        co_return;
    }
    if (self) publish(state().copyWith({.signedIn = true, .signingIn = false, .accountEmail = email}));
}

QCoro::Task<> SyncController::signOut() {
    if (!hasPermission(AppPermission::syncGoogleSignIn)) co_return;
    if (state().uploading) co_return;
    QPointer<SyncController> self(this);
    auto google = m_with.google;
    try {
        co_await google->signOut();
    } catch (...) {
        if (self) publish(state().copyWith({.error = friendlyError(std::current_exception())}));
        co_return;
    }
    // A fresh state drops the account email and signed-in flag, which copyWith cannot clear.
    if (self) publish(SyncState{.restoringSession = false});
}

QCoro::Task<> SyncController::uploadPending() {
    if (!hasPermission(AppPermission::syncUpload)) co_return;
    // One pass at a time; a call while uploading returns at once.
    if (state().uploading) co_return;
    if (!state().signedIn) {
        publish(state().copyWith({.error = notSignedInMessage}));
        co_return;
    }
    publish(state().copyWith({.uploading = true}));
    QPointer<SyncController> self(this);
    std::exception_ptr failure;
    try {
        co_await runPass();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // Reset before the failure is rethrown, so uploading is never left set.
        publish(state().copyWith({.uploading = false}));
        recordingsChanged();
    }
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> SyncController::runPass() {
    QPointer<SyncController> self(this);
    const AppSettings settings = m_with.settings->state();
    auto repository = m_with.repository;
    auto google = m_with.google;
    // Fixed for the pass: what is queued meanwhile waits for the next one. Rows left "uploading"
    // (the program closed during an upload) are not taken.
    std::vector<Recording> recent = co_await repository->getRecent(RecentRecordings::limit);
    std::vector<Recording> queue;
    for (auto& recording : recent)
        if (isQueued(recording)) queue.push_back(std::move(recording));
    for (auto& recording : queue) {
        // Stops between uploads once the controller is gone; an upload under way is finished
        // first.
        if (!self) co_return;
        co_await uploadOne(std::move(recording), settings.shopName, settings.stationName, google, repository);
    }
}

QCoro::Task<> SyncController::uploadOne(Recording recording, QString shopName, QString stationName,
                                        std::shared_ptr<GoogleDriveService> google,
                                        std::shared_ptr<RecordingRepository> repository) {
    QPointer<SyncController> self(this);
    const QString uuid = recording.uuid;
    auto clock = m_with.clock;
    auto chain = std::make_shared<ProgressChain>(repository, uuid, m_with.logger);
    // The epoch: the first fraction always refreshes the list.
    auto lastRefresh = std::make_shared<QDateTime>(QDateTime::fromMSecsSinceEpoch(0));
    std::function<void(double)> onProgress = [self, chain, clock, lastRefresh](double fraction) {
        chain->append(fraction);
        const QDateTime now = clock->now();
        // Example: the first fraction at time t refreshes because the epoch is far behind; one at
        // t+100 ms does not; one at t+350 ms does and becomes the new mark. Every fraction is
        // still written through the chain.
        if (lastRefresh->msecsTo(now) >= refreshIntervalMs) {
            *lastRefresh = now;
            if (self) self->recordingsChanged();
        }
    };

    std::exception_ptr failure;
    try {
        // Written directly, ahead of any chained fraction, so the row shows zero progress as the
        // upload starts.
        co_await repository->updateUploadProgress(uuid, 0.0);
        auto upload = google->uploadRecording(recording, std::move(shopName), std::move(stationName), std::move(onProgress));
        const GoogleDriveUploadResult result = co_await std::move(upload);
        // Waits for every progress write, so none can land after markUploaded.
        co_await chain->drained();
        // Empty when the controller is gone by now.
        const QString email = self ? self->state().accountEmail.value_or(QString()) : QString();
        co_await repository->markUploaded(uuid, result.fileId, result.driveUrl, result.shareUrl, email);
    } catch (...) {
        failure = std::current_exception();
    }
    // Any failure above, one from markUploaded included, is stored on the row after the chain
    // drains; a failure of markUploadFailed itself passes on and ends the pass.
    if (failure) {
        co_await chain->drained();
        co_await repository->markUploadFailed(uuid, friendlyError(failure));
    }
    if (self) recordingsChanged();
}

QCoro::Task<> SyncController::deleteRemote(Recording recording) {
    if (!hasPermission(AppPermission::syncRemoteDelete)) co_return;
    // Nothing to delete when the row has no Drive file id.
    if (!recording.driveFileId || recording.driveFileId->isEmpty()) co_return;
    QPointer<SyncController> self(this);
    auto google = m_with.google;
    auto repository = m_with.repository;
    // Drive first: if the deletion fails, the row keeps its Drive fields.
    co_await google->deleteDriveFile(*recording.driveFileId);
    co_await repository->markRemoteDeleted(recording.uuid);
    if (self) recordingsChanged();
}

} // namespace corvanta
