/*
 * Declares the RecordingRepository backed by AppDatabase. It keeps a shared database handle and a
 * clock, and every operation is a QCoro task, so callers await the result instead of blocking on
 * the database. nowText turns the clock's current value into the text written to the time columns.
 */
#pragma once

#include "features/recordings/domain/recording_repository.h"

#include <functional>
#include <memory>

namespace corvanta {

class AppDatabase;

// The repository over the open recording database; every statement runs on the database worker.
class SqliteRecordingRepository final : public RecordingRepository {
public:
    // `now` gives the time stamped into the time columns (the current local time by default).
    explicit SqliteRecordingRepository(std::shared_ptr<AppDatabase> database,
                                       std::function<QDateTime()> now = {});

    QCoro::Task<> insert(Recording recording) override;
    QCoro::Task<std::vector<Recording>> getRecent(int limit) override;
    // The second argument is the clip's new local path, passed along with the soft delete.
    QCoro::Task<> softDelete(QString uuid, QString newLocalPath) override;
    QCoro::Task<> markDeleted(QString uuid) override;
    QCoro::Task<std::vector<Recording>> getExpiredBefore(QDateTime cutoff) override;
    // The compressed path and size default to nullopt, so a call can change the status alone.
    QCoro::Task<> updateCompression(QString status, QString uuid, std::optional<QString> compressedPath = std::nullopt,
                                    std::optional<qint64> compressedSize = std::nullopt) override;
    // A list of uuids lets one call set the same sync status on many rows.
    QCoro::Task<> updateSyncStatus(QStringList uuids, QString status) override;
    QCoro::Task<> updateUploadProgress(QString uuid, double progress) override;
    QCoro::Task<> markUploaded(QString uuid, QString driveFileId, QString driveUrl, QString shareUrl,
                               QString googleAccountEmail) override;
    QCoro::Task<> markUploadFailed(QString uuid, QString error) override;
    QCoro::Task<> markRemoteDeleted(QString uuid) override;

private:
    [[nodiscard]] QString nowText() const;

    // The database is held through a shared_ptr, so it stays alive as long as this repository
    // holds it.
    std::shared_ptr<AppDatabase> m_database;
    std::function<QDateTime()> m_now;
};

} // namespace corvanta
