#pragma once

#include "features/library/domain/recording.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvanta {

// Every read and change of recording rows. Each operation is one statement; updates address one
// row by uuid, and a uuid that matches no row changes nothing without failing.
class RecordingRepository {
public:
    virtual ~RecordingRepository() = default;

    // Fails when the uuid already exists.
    [[nodiscard]] virtual QCoro::Task<> insert(Recording recording) = 0;
    // Rows not deleted, newest finish first, at most `limit`.
    [[nodiscard]] virtual QCoro::Task<std::vector<Recording>> getRecent(int limit) = 0;
    // The rows not deleted among these uuids, newest finish first (a uuid missing from the answer
    // names a row that is gone from the list). For a list that refreshes only what changed.
    [[nodiscard]] virtual QCoro::Task<std::vector<Recording>> getByUuids(QStringList uuids) = 0;
    [[nodiscard]] virtual QCoro::Task<> softDelete(QString uuid, QString newLocalPath) = 0;
    [[nodiscard]] virtual QCoro::Task<> markDeleted(QString uuid) = 0;
    // Rows not deleted that finished at or before `cutoff`, oldest first.
    [[nodiscard]] virtual QCoro::Task<std::vector<Recording>> getExpiredBefore(QDateTime cutoff) = 0;
    // Rows not deleted whose clip lies at `path` or anywhere under it (a clip or a folder).
    [[nodiscard]] virtual QCoro::Task<std::vector<Recording>> getUnderPath(QString path) = 0;
    // Rows not deleted at this compression status, oldest finish first.
    [[nodiscard]] virtual QCoro::Task<std::vector<Recording>> getByCompressionStatus(CompressionStatus status) = 0;
    // The newest row not deleted for this tracking number (exact text), none when there is none.
    // One indexed lookup, cheap on a library of any size: asked at every start of a recording.
    [[nodiscard]] virtual QCoro::Task<std::optional<Recording>> getLatestByTrackingNumber(QString trackingNumber) = 0;
    [[nodiscard]] virtual QCoro::Task<> updateCompression(CompressionStatus status, QString uuid,
                                                          std::optional<QString> compressedPath = std::nullopt,
                                                          std::optional<qint64> compressedSize = std::nullopt) = 0;
    [[nodiscard]] virtual QCoro::Task<> updateSyncStatus(QStringList uuids, SyncStatus status) = 0;
    [[nodiscard]] virtual QCoro::Task<> updateUploadProgress(QString uuid, double progress) = 0;
    [[nodiscard]] virtual QCoro::Task<> markUploaded(QString uuid, QString driveFileId, QString driveUrl,
                                                     QString shareUrl, QString googleAccountEmail) = 0;
    [[nodiscard]] virtual QCoro::Task<> markUploadFailed(QString uuid, QString error) = 0;
    [[nodiscard]] virtual QCoro::Task<> markRemoteDeleted(QString uuid) = 0;
};

} // namespace corvanta
