/*
 * Holds the platform adapter's pure helpers for tidying device names, ranking offered formats and
 * classifying error texts. chooseCameraFormat scores each option with a tuple compared field by
 * field and keeps the lowest, and recordsAs420 supplies its last criterion.
 */
#include "features/record/data/platform_camera_support.h"

#include <QRegularExpression>

#include <cmath>
#include <tuple>

namespace corvanta {

QString cleanCameraName(const QString& platformName) {
    // For example, "Desk Cam <id>" becomes "Desk Cam", and a name that is only "<…>" or blank
    // becomes "Camera".
    const auto cut = platformName.indexOf(QLatin1Char('<'));
    const QString readable = (cut >= 0 ? platformName.left(cut) : platformName).trimmed();
    return readable.isEmpty() ? QStringLiteral("Camera") : readable;
}

// Jpeg counts as 4:2:0 here, so in the last tiebreak MJPEG ranks level with planar formats and
// ahead of packed YUYV or UYVY.
bool recordsAs420(QVideoFrameFormat::PixelFormat format) {
    switch (format) {
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_IMC1:
    case QVideoFrameFormat::Format_IMC2:
    case QVideoFrameFormat::Format_IMC3:
    case QVideoFrameFormat::Format_IMC4:
    case QVideoFrameFormat::Format_Jpeg:
        return true;
    default:
        return false;
    }
}

std::optional<std::size_t> chooseCameraFormat(const std::vector<CameraFormatOption>& formats,
                                              CameraResolution resolution, int fps) {
    if (formats.empty()) return std::nullopt;
    qint64 largestArea = 0;
    for (const auto& format : formats) {
        largestArea = qMax(largestArea, qint64(format.resolution.width()) * format.resolution.height());
    }
    const auto nominal = nominalFrameSize(resolution);
    // With no nominal size (the `max` step) the target becomes the largest area offered, so the
    // biggest format scores an area distance of 0.
    const qint64 targetArea = nominal ? qint64(nominal->width) * nominal->height : largestArea;

    // Lower is better, compared in this order.
    using Score = std::tuple<int, qint64, int, double, int, int>;
    std::optional<std::size_t> best;
    Score bestScore{};
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const auto& format = formats[i];
        const qint64 area = qint64(format.resolution.width()) * format.resolution.height();
        const bool exactSize = nominal && format.resolution == QSize(nominal->width, nominal->height);
        // Allows half a frame of slack: asking for 30 from a 15–29.6 range still scores 0.
        // Otherwise the score is the distance to the nearer bound, so 30 against 5–15 gives 15.
        const double rateDistance =
            (fps >= format.minFrameRate - 0.5 && fps <= format.maxFrameRate + 0.5)
                ? 0.0
                : std::min(std::abs(fps - format.minFrameRate), std::abs(fps - format.maxFrameRate));
        // For example, with a 1280×720 target (921600), 1920×1080 is 1152000 away and 640×480 is
        // 614400 away. The smaller format wins on distance before "not smaller than the target" is
        // consulted.
        const Score score{exactSize ? 0 : 1, std::llabs(area - targetArea), area >= targetArea ? 0 : 1, rateDistance,
                          format.pixelFormat == QVideoFrameFormat::Format_Jpeg ? 1 : 0,
                          recordsAs420(format.pixelFormat) ? 0 : 1};
        // The comparison is strict, so among equal scores the earliest option is kept.
        if (!best || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

CameraError cameraErrorFromPlatform(const QString& platformText, bool deviceStillPresent) {
    const QString text = platformText.trimmed();
    if (!deviceStillPresent)
        return CameraError(QStringLiteral("CameraNotFound"),
                           text.isEmpty() ? QStringLiteral("The camera is no longer connected.") : text);
    // Compiled once. The match ignores case, so "Device busy" or "Access is denied" both count as
    // refused.
    static const QRegularExpression refused(
        QStringLiteral("permission|access (is )?denied|not (authori[sz]ed|permitted|allowed)|unauthori[sz]ed|"
                       "\\bbusy\\b|in use|used by another|locked"),
        QRegularExpression::CaseInsensitiveOption);
    if (refused.match(text).hasMatch()) return CameraError(QStringLiteral("CameraAccessDenied"), text);
    // Empty text gets a fixed message, so the error is never blank.
    return CameraError(QStringLiteral("CameraError"), text.isEmpty() ? QStringLiteral("The camera failed.") : text);
}

} // namespace corvanta
