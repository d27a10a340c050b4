#pragma once

#include <QDateTime>
#include <QLatin1String>
#include <QString>

#include <optional>
#include <unordered_map>

namespace corvanta {

// Texts of the three status columns, shared by recording, library, compression, sync and clean-up.
namespace recording_status {
inline constexpr QLatin1String completed{"completed"};
inline constexpr QLatin1String returned{"returned"};
inline constexpr QLatin1String deleted{"deleted"};
} // namespace recording_status

namespace sync_status {
inline constexpr QLatin1String localOnly{"localOnly"};
inline constexpr QLatin1String pending{"pending"};
inline constexpr QLatin1String uploading{"uploading"};
inline constexpr QLatin1String uploaded{"uploaded"};
inline constexpr QLatin1String failed{"failed"};
} // namespace sync_status

namespace compression_status {
inline constexpr QLatin1String none{"none"};
inline constexpr QLatin1String compressing{"compressing"};
inline constexpr QLatin1String compressed{"compressed"};
inline constexpr QLatin1String failed{"failed"};
} // namespace compression_status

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
    QString recordingStatus = recording_status::completed;
    bool isReturnedProduct = false;
    QString syncStatus = sync_status::localOnly;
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
    QString compressionStatus = compression_status::none;
    std::optional<QDateTime> compressedAt;
    std::optional<double> syncProgress;
    std::optional<QString> syncError;
    std::optional<QString> driveFileId;
    std::optional<QString> driveUrl;
    std::optional<QString> shareUrl;
    std::optional<QDateTime> uploadedAt;
    std::optional<QString> googleAccountEmail;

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
