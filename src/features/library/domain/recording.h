#pragma once

#include "core/model/enum_names.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <unordered_map>

namespace corvanta {

// The three status columns, stored by these names (shared by recording, library, compression, sync
// and clean-up). A stored text that names none reads as the first value.
enum class StoredRecordingStatus { completed, returned, deleted };
template <>
struct EnumNames<StoredRecordingStatus> {
    static constexpr std::array<std::string_view, 3> names{"completed", "returned", "deleted"};
};

enum class SyncStatus { localOnly, pending, uploading, uploaded, failed };
template <>
struct EnumNames<SyncStatus> {
    static constexpr std::array<std::string_view, 5> names{"localOnly", "pending", "uploading", "uploaded", "failed"};
};

enum class CompressionStatus { none, compressing, compressed, failed };
template <>
struct EnumNames<CompressionStatus> {
    static constexpr std::array<std::string_view, 4> names{"none", "compressing", "compressed", "failed"};
};

// One stored clip: a row of the `recordings` table. Times are local.
struct Recording {
    QString uuid;
    QString trackingNumber;
    std::optional<QString> orderNumber;
    QString fileName;
    QString localPath;
    QDateTime startedAt;
    QDateTime finishedAt;
    qint64 durationSeconds = 0;
    qint64 fileSize = 0;
    QString sha256;
    StoredRecordingStatus recordingStatus = StoredRecordingStatus::completed;
    bool isReturnedProduct = false;
    SyncStatus syncStatus = SyncStatus::localOnly;
    int fps = 0;
    bool audioEnabled = false;
    std::optional<QString> cameraId;
    std::optional<QString> cameraName;
    std::optional<int> resolutionWidth;
    std::optional<int> resolutionHeight;
    std::optional<double> weightValue;
    std::optional<QString> weightUnit;
    std::optional<QDateTime> weightMeasuredAt;
    std::optional<QString> compressedPath;
    std::optional<qint64> compressedSize;
    CompressionStatus compressionStatus = CompressionStatus::none;
    std::optional<QDateTime> compressedAt;
    std::optional<double> syncProgress;
    std::optional<QString> syncError;
    std::optional<QString> driveFileId;
    std::optional<QString> driveUrl;
    std::optional<QString> shareUrl;
    std::optional<QDateTime> uploadedAt;
    std::optional<QString> googleAccountEmail;
    // The desk that recorded it, in a registry several desks share; empty in a desk's own library.
    QString stationName;

    bool operator==(const Recording&) const = default;
};

// The stored form of a local time: "yyyy-MM-ddTHH:mm:ss.zzz" without a zone (QDateTime keeps
// milliseconds, so the optional microsecond digits are never written).
[[nodiscard]] QString toIsoLocalText(const QDateTime& time);
// Reads the stored form back as a local time (fraction optional, up to microseconds); an invalid
// QDateTime when the text is not such a time.
[[nodiscard]] QDateTime parseIsoLocalText(QStringView text);

// Reads many stored times fast (a full library listing reads hundreds of thousands). Converting a
// local time costs a time-zone lookup each time, so the local offset is looked up once per hour of
// the calendar and the value carries it: the same instant and wall-clock fields as a local
// QDateTime (equal to it), only with an offset time spec.
class IsoLocalTextReader {
public:
    // As parseIsoLocalText.
    [[nodiscard]] QDateTime read(QStringView text);

private:
    static constexpr int kNoSteadyOffset = 1 << 30;
    std::unordered_map<qint64, int> m_offsetByHour;
};

} // namespace corvanta
