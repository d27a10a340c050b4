#pragma once

#include "features/auth/domain/app_permission.h"
#include "features/library/domain/recording_repository.h"
#include "features/settings/domain/app_settings.h"
#include "support/account_fixture.h"
#include "support/fake_google_service.h"
#include "support/temp_profile.h"
#include "support/test_container.h"

#include <QList>

#include <chrono>
#include <memory>

namespace corvanta {
class GoogleDriveService;
class ServiceContainer;
class SyncController;
} // namespace corvanta

namespace corvanta::test {

// The real recording repository over the database file, with progress writes that can be made slow
// (a busy disk) and a log of every sync write in the order they reached the database.
class SlowProgressRepository final : public RecordingRepository {
public:
    // The real repository; set once the database is open.
    std::shared_ptr<RecordingRepository> inner;

    // Each progress write waits this long before it runs.
    std::chrono::milliseconds progressDelay{0};
    // "progress <fraction>", "uploaded", "failed <text>", in the order written.
    QStringList syncWrites;

    QCoro::Task<> insert(Recording recording) override { return inner->insert(std::move(recording)); }
    QCoro::Task<std::vector<Recording>> getRecent(int limit) override { return inner->getRecent(limit); }
    QCoro::Task<std::vector<Recording>> getByUuids(QStringList uuids) override {
        return inner->getByUuids(std::move(uuids));
    }
    QCoro::Task<> softDelete(QString uuid, QString newLocalPath) override {
        return inner->softDelete(std::move(uuid), std::move(newLocalPath));
    }
    QCoro::Task<> markDeleted(QString uuid) override { return inner->markDeleted(std::move(uuid)); }
    QCoro::Task<std::vector<Recording>> getExpiredBefore(QDateTime cutoff) override {
        return inner->getExpiredBefore(std::move(cutoff));
    }
    QCoro::Task<std::vector<Recording>> getUnderPath(QString path) override { return inner->getUnderPath(std::move(path)); }
    QCoro::Task<std::vector<Recording>> getByCompressionStatus(CompressionStatus status) override {
        return inner->getByCompressionStatus(status);
    }
    QCoro::Task<std::optional<Recording>> getLatestByTrackingNumber(QString trackingNumber) override {
        return inner->getLatestByTrackingNumber(std::move(trackingNumber));
    }
    QCoro::Task<> updateCompression(CompressionStatus status, QString uuid, std::optional<QString> compressedPath,
                                    std::optional<qint64> compressedSize) override {
        return inner->updateCompression(status, std::move(uuid), std::move(compressedPath), compressedSize);
    }
    QCoro::Task<> updateSyncStatus(QStringList uuids, SyncStatus status) override {
        return inner->updateSyncStatus(std::move(uuids), status);
    }
    QCoro::Task<> updateUploadProgress(QString uuid, double progress) override;
    QCoro::Task<> markUploaded(QString uuid, QString driveFileId, QString driveUrl, QString shareUrl,
                               QString googleAccountEmail) override;
    QCoro::Task<> markUploadFailed(QString uuid, QString error) override;
    QCoro::Task<> markRemoteDeleted(QString uuid) override { return inner->markRemoteDeleted(std::move(uuid)); }
};

// A station's services for the sync screen over a throw-away profile: the recording database file,
// the local account store with an operator signed in, and the Google client pointed at a fake
// Google service on 127.0.0.1 (the refresh token protected for real: run under the Secret Service).
class SyncDesk {
public:
    static constexpr auto password = "sync-desk-pw";
    static inline const QString refreshToken = QStringLiteral("1//refresh-token");

    struct Setup {
        AppPermissionSet permissions = allAppPermissions;
        // A stored refresh token, so the controller's first use restores a session.
        bool googleSession = true;
        FakeGoogleService::Browser browser = FakeGoogleService::Browser::consent;
        qint64 uploadChunkSize = 64 * 1024;
        AppSettings settings = defaultSettings();
    };

    [[nodiscard]] static AppSettings defaultSettings();

    SyncDesk() : SyncDesk(Setup{}) {}
    explicit SyncDesk(Setup setup);
    ~SyncDesk();

    [[nodiscard]] ServiceContainer& container() const;
    // The controller once its session restore has ended.
    [[nodiscard]] SyncController& controller() const;

    // Signs the operator `name` in with exactly these permissions (made on first use).
    void signInAs(const QString& name, AppPermissionSet permissions);

    // A recording row with a clip file of `size` bytes; each one finishes a minute after the one
    // added before it, so the last added is the newest.
    Recording addRecording(const QString& trackingNumber, SyncStatus status, qint64 size = 2048);
    // Many rows at once, without clip files; one with a Drive file id is marked uploaded with its
    // Drive fields (upload time: now).
    void insert(std::vector<Recording> recordings);
    [[nodiscard]] std::vector<Recording> rows() const;
    [[nodiscard]] Recording row(const QString& uuid) const;
    [[nodiscard]] static QDateTime baseTime();

    AccountFixture accounts;
    TempProfile profile;
    std::unique_ptr<FakeGoogleService> google;
    std::shared_ptr<SlowProgressRepository> repository;
    std::unique_ptr<TestContainer> station;

private:
    QList<UserAccount> m_users;
    int m_next = 0;
};

} // namespace corvanta::test
