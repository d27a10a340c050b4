#pragma once

#include "features/library/data/registry_connection.h"
#include "features/library/domain/recording_repository.h"

#include <chrono>
#include <functional>
#include <memory>

namespace corvanta {

class AppDatabase;

// The condition of getLatestByTrackingNumber, after the column list (its plan is checked by tests).
extern const char* const kRegistryLatestByTrackingCondition;
class AppLogger;
class RecordingRegistryEvents;
class SecretStore;

// The recordings registry several stations share, on a PostgreSQL server. The same operations and
// results as the desk's own library, and every row carries the station that recorded it.
//
// Statements run in order on a worker thread of their own with one connection; a second connection
// on another thread listens for other stations' changes and announces them through `events`.
// Registering a clip never waits for an unreachable server: the row is kept in the desk's own
// SQLite file (the outbox) and sent, in order and once, when the server answers again.
class PostgresRecordingRepository final : public RecordingRepository {
public:
    struct Options {
        RegistryConnectionSettings connection;
        std::shared_ptr<SecretStore> secrets;         // may be null: the password file only
        std::shared_ptr<AppDatabase> localDatabase;   // the desk's own SQLite file (the outbox)
        std::shared_ptr<RecordingRegistryEvents> events;
        std::shared_ptr<AppLogger> logger;
        std::function<QString()> stationName;          // stamped on rows that name no station
        std::function<QDateTime()> now;                // the current local time by default
        std::chrono::milliseconds retryInterval = std::chrono::seconds(5);
    };

    explicit PostgresRecordingRepository(Options options);
    ~PostgresRecordingRepository() override;
    PostgresRecordingRepository(const PostgresRecordingRepository&) = delete;
    PostgresRecordingRepository& operator=(const PostgresRecordingRepository&) = delete;

    // Reads the password, counts the rows waiting in the outbox, starts listening and sends what
    // waits. An unreachable server is not a failure (it is tried again every retry interval); a
    // malformed address is.
    [[nodiscard]] QCoro::Task<> start();
    // Stops listening without blocking the calling thread (the program's shutdown awaits it).
    [[nodiscard]] QCoro::Task<> stop();

    // Sends the waiting rows, oldest first, until none is left or the server is lost again.
    [[nodiscard]] QCoro::Task<> sendOutbox();
    // The server answered the last statement (or nothing has been tried yet).
    [[nodiscard]] bool isOnline() const;
    // Listening for other stations' changes (the listener's connection is up).
    [[nodiscard]] bool isListening() const;

    [[nodiscard]] QCoro::Task<> insert(Recording recording) override;
    [[nodiscard]] QCoro::Task<std::vector<Recording>> getRecent(int limit) override;
    [[nodiscard]] QCoro::Task<std::vector<Recording>> getByUuids(QStringList uuids) override;
    [[nodiscard]] QCoro::Task<> softDelete(QString uuid, QString newLocalPath) override;
    [[nodiscard]] QCoro::Task<> markDeleted(QString uuid) override;
    // This station's rows only (see the .cpp), as getByCompressionStatus.
    [[nodiscard]] QCoro::Task<std::vector<Recording>> getExpiredBefore(QDateTime cutoff) override;
    [[nodiscard]] QCoro::Task<std::vector<Recording>> getUnderPath(QString path) override;
    [[nodiscard]] QCoro::Task<std::vector<Recording>> getByCompressionStatus(CompressionStatus status) override;
    [[nodiscard]] QCoro::Task<std::optional<Recording>> getLatestByTrackingNumber(QString trackingNumber) override;
    [[nodiscard]] QCoro::Task<> updateCompression(CompressionStatus status, QString uuid,
                                                  std::optional<QString> compressedPath = std::nullopt,
                                                  std::optional<qint64> compressedSize = std::nullopt) override;
    [[nodiscard]] QCoro::Task<> updateSyncStatus(QStringList uuids, SyncStatus status) override;
    [[nodiscard]] QCoro::Task<> updateUploadProgress(QString uuid, double progress) override;
    [[nodiscard]] QCoro::Task<> markUploaded(QString uuid, QString driveFileId, QString driveUrl, QString shareUrl,
                                             QString googleAccountEmail) override;
    [[nodiscard]] QCoro::Task<> markUploadFailed(QString uuid, QString error) override;
    [[nodiscard]] QCoro::Task<> markRemoteDeleted(QString uuid) override;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace corvanta
