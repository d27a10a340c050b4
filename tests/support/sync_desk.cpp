/*
 * Sets up a sync test desk with a fake Google service, a Drive service over its own token store,
 * and a repository wrapper that logs and can slow down sync writes. These are placed in a test
 * container as overrides, and an operator is then signed in. Helpers write clip files with
 * matching rows, insert prepared rows, and read rows back. The wrapper forwards to `inner`, which
 * is set only after the container is built, so no sync write can reach it before the constructor
 * finishes.
 */
#include "support/sync_desk.h"

#include "app/wiring/core_providers.h"
#include "core/platform/data_protection.h"
#include "app/wiring/auth_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "features/library/data/sqlite_recording_repository.h"
#include "app/wiring/library_providers.h"
#include "features/sync/data/google_drive_service.h"
#include "features/sync/data/windows_dpapi_token_store.h"
#include "features/sync/domain/sync_controller.h"
#include "app/wiring/sync_providers.h"
#include "support/run_task.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>

namespace corvanta::test {

// The optional delay comes before the forwarded write; the log entry is appended only after the
// inner write finishes, so `syncWrites` lists completed writes in order, e.g. progress 0.5 logs
// "progress 0.5".
QCoro::Task<> SlowProgressRepository::updateUploadProgress(QString uuid, double progress) {
    if (progressDelay.count() > 0) co_await QCoro::sleepFor(progressDelay);
    co_await inner->updateUploadProgress(uuid, progress);
    syncWrites << QStringLiteral("progress %1").arg(progress);
}

QCoro::Task<> SlowProgressRepository::markUploaded(QString uuid, QString driveFileId, QString driveUrl,
                                                   QString shareUrl, QString googleAccountEmail) {
    co_await inner->markUploaded(uuid, driveFileId, driveUrl, shareUrl, googleAccountEmail);
    syncWrites << QStringLiteral("uploaded");
}

QCoro::Task<> SlowProgressRepository::markUploadFailed(QString uuid, QString error) {
    co_await inner->markUploadFailed(uuid, error);
    // Logs "failed " followed by the error text, so tests can match the exact message.
    syncWrites << QStringLiteral("failed ") + error;
}

AppSettings SyncDesk::defaultSettings() {
    AppSettings settings;
    settings.shopName = QStringLiteral("ร้านของดี");
    settings.stationName = QStringLiteral("โต๊ะแพ็ก 1");
    return settings;
}

// Built without a time spec, so the time is local.
QDateTime SyncDesk::baseTime() { return QDateTime(QDate(2026, 3, 14), QTime(9, 0)); }

SyncDesk::SyncDesk(Setup setup) : google(std::make_unique<FakeGoogleService>()) {
    const QString keyName = QStringLiteral("sync_desk_token_key");
    // Written through a protector of its own: the service's one holds no key until it reads, as
    // at a start (a keyring locked meanwhile is then seen).
    if (setup.googleSession)
        runTask(WindowsDpapiTokenStore(accounts.preferences, DataProtection::createForPlatform(keyName)).write(refreshToken));
    // The same key name as above, so this store reads what the first protector wrote.
    auto tokenStore =
        std::make_shared<WindowsDpapiTokenStore>(accounts.preferences, DataProtection::createForPlatform(keyName));
    auto options = google->options(setup.browser);
    options.uploadChunkSize = setup.uploadChunkSize;
    auto drive = std::make_shared<GoogleDriveService>(tokenStore, std::move(options));
    // Made before the container so it can be an override; its `inner` still has to be set.
    repository = std::make_shared<SlowProgressRepository>();

    ServiceContainer::Overrides overrides;
    overrides.set(userRepositoryProvider, std::shared_ptr<UserRepository>(accounts.repository))
        .set(preferencesStoreProvider, accounts.preferences)
        .set(recordingRepositoryProvider, std::shared_ptr<RecordingRepository>(repository))
        .set(googleDriveServiceProvider, drive);
    station = std::make_unique<TestContainer>(profile, TestContainer::Setup{.settings = setup.settings,
                                                                           .overrides = std::move(overrides)});
    // The inner repository needs the container's database, which exists only now.
    repository->inner = std::make_shared<SqliteRecordingRepository>(station->database);
    signInAs(QStringLiteral("operator"), setup.permissions);
}

SyncDesk::~SyncDesk() { station->shutdown(); }

ServiceContainer& SyncDesk::container() const { return *station->container; }

SyncController& SyncDesk::controller() const {
    auto& sync = container().read(syncControllerProvider);
    waitUntil([&] { return !sync.state().restoringSession; });
    return sync;
}

// Replaces every stored account with this name, or appends one, and then stores the whole list.
// Signing out first makes the sign-in run even when someone is already signed in, and a refused
// sign-in throws StateError.
void SyncDesk::signInAs(const QString& name, AppPermissionSet permissions) {
    const QString pw = QString::fromLatin1(password);
    auto account = AccountFixture::account(name, pw, permissions);
    bool replaced = false;
    for (auto& user : m_users) {
        if (user.username == name) {
            user = account;
            replaced = true;
        }
    }
    if (!replaced) m_users.append(account);
    accounts.store(m_users);
    auto& auth = container().read(authControllerProvider);
    waitUntil([&] { return auth.state().initialized; });
    auth.signOut();
    if (!runTask(auth.signIn(name, pw))) throw StateError(QStringLiteral("the operator could not sign in"));
}

Recording SyncDesk::addRecording(const QString& trackingNumber, SyncStatus status, qint64 size) {
    QDir().mkpath(profile.file(QStringLiteral("clips")));
    const QString path = profile.file(QStringLiteral("clips/%1.mp4").arg(trackingNumber));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw FileSystemError(QStringLiteral("cannot write the clip"), path);
    // The bytes are deterministic, byte i being (i*13) mod 256: for i = 20 that is 260 & 0xFF = 4.
    // The file is exactly `size` bytes long.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13) & 0xFF);
    file.write(bytes);
    file.close();

    Recording r;
    // The counter gives each row a distinct uuid, zero-padded to 12 digits (the third row ends in
    // 000000000003), and a finish time one minute later per row (the third finishes at 9:03).
    r.uuid = QStringLiteral("00000000-0000-4000-8000-%1").arg(++m_next, 12, 10, QLatin1Char('0'));
    r.trackingNumber = trackingNumber;
    r.fileName = trackingNumber + QStringLiteral(".mp4");
    r.localPath = path;
    r.finishedAt = baseTime().addSecs(60 * m_next);
    r.startedAt = r.finishedAt.addSecs(-30);
    r.durationSeconds = 30;
    r.fileSize = size;
    // A fixed value, not computed from the file's bytes.
    r.sha256 = QString(64, QLatin1Char('0'));
    r.syncStatus = status;
    runTask(repository->insert(r));
    return r;
}

void SyncDesk::insert(std::vector<Recording> recordings) {
    for (auto& recording : recordings) {
        runTask(repository->insert(recording));
        // The row's Drive fields are written the way an upload writes them.
        if (recording.driveFileId)
            runTask(repository->inner->markUploaded(recording.uuid, *recording.driveFileId,
                                                    recording.driveUrl.value_or(QString()),
                                                    recording.shareUrl.value_or(QString()),
                                                    recording.googleAccountEmail.value_or(QString())));
    }
}

// Asks for up to 100000 recent rows; row() re-reads that whole list on every call and throws
// StateError when the uuid is absent.
std::vector<Recording> SyncDesk::rows() const { return runTask(repository->getRecent(100000)); }

Recording SyncDesk::row(const QString& uuid) const {
    for (auto& recording : rows())
        if (recording.uuid == uuid) return recording;
    throw StateError(QStringLiteral("no row ") + uuid);
}

} // namespace corvanta::test
