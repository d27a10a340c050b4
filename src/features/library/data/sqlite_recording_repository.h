#pragma once

#include "features/library/domain/recording_repository.h"

#include <functional>
#include <memory>

namespace corvanta {

class AppDatabase;

// The condition of getLatestByTrackingNumber, after the column list (its plan is checked by tests).
extern const char* const kLatestByTrackingCondition;

// The repository over the open recording database; every statement runs on the database worker.
class SqliteRecordingRepository final : public RecordingRepository {
public:
    // `now` gives the time stamped into the time columns (the current local time by default).
    explicit SqliteRecordingRepository(std::shared_ptr<AppDatabase> database,
                                       std::function<QDateTime()> now = {});

    [[nodiscard]] QCoro::Task<> insert(Recording recording) override;
    [[nodiscard]] QCoro::Task<std::vector<Recording>> getRecent(int limit) override;
    [[nodiscard]] QCoro::Task<std::vector<Recording>> getByUuids(QStringList uuids) override;
    [[nodiscard]] QCoro::Task<> softDelete(QString uuid, QString newLocalPath) override;
    [[nodiscard]] QCoro::Task<> markDeleted(QString uuid) override;
    [[nodiscard]] QCoro::Task<std::vector<Recording>> getExpiredBefore(QDateTime cutoff) override;
    [[nodiscard]] QCoro::Task<std::vector<Recording>> getUnderPath(QString path) override;
    [[nodiscard]] QCoro::Task<std::vector<Recording>> getByCompressionStatus(CompressionStatus status) override;
    [[nodiscard]] QCoro::Task<std::optional<Recording>> getLatestByTrackingNumber(QString trackingNumber) override;
    [[nodiscard]] QCoro::Task<> updateCompression(CompressionStatus status, QString uuid, std::optional<QString> compressedPath = std::nullopt,
                                    std::optional<qint64> compressedSize = std::nullopt) override;
    [[nodiscard]] QCoro::Task<> updateSyncStatus(QStringList uuids, SyncStatus status) override;
    [[nodiscard]] QCoro::Task<> updateUploadProgress(QString uuid, double progress) override;
    [[nodiscard]] QCoro::Task<> markUploaded(QString uuid, QString driveFileId, QString driveUrl, QString shareUrl,
                               QString googleAccountEmail) override;
    [[nodiscard]] QCoro::Task<> markUploadFailed(QString uuid, QString error) override;
    [[nodiscard]] QCoro::Task<> markRemoteDeleted(QString uuid) override;

private:
    [[nodiscard]] QString nowText() const;

    std::shared_ptr<AppDatabase> m_database;
    std::function<QDateTime()> m_now;
};

} // namespace corvanta
