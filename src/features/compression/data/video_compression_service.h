#pragma once

#include "features/library/domain/recording.h"
#include "features/settings/domain/app_settings.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QProcess;

namespace corvanta {

class RecordingRepository;

struct CompressionResult {
    QString outputPath; // empty when the original was kept
    qint64 size = 0;    // of the compressed copy, also when it was not kept
    qint64 originalSize = 0;
    // The copy came out no smaller than the clip: it was deleted and the clip stays as it is.
    bool keptOriginal = false;
    bool operator==(const CompressionResult&) const = default;
};

// The numbers one compression runs with, derived from the clip's duration and the settings.
struct CompressionPlan {
    qint64 durationSeconds = 1; // clamped to 1..86400
    int videoBitrateKbps = 0;
    int heightLimit = 0;
    QString encoder;
    int peakBitrateKbps = 0;
    int bufferKbps = 0;
    bool operator==(const CompressionPlan&) const = default;
};

struct CompressionProgress {
    double fraction = 0.0;
    std::optional<std::chrono::milliseconds> remaining;
    bool operator==(const CompressionProgress&) const = default;
};

// Makes a smaller copy of a clip with ffmpeg ("A.mp4" -> "A.compressed.mp4" beside it). The clip
// itself is never touched. One process at a time per service.
class VideoCompressionService final {
public:
    using ProgressHandler = std::function<void(double fraction, std::optional<std::chrono::milliseconds> remaining)>;

    // `programFolder`: the running program's own folder, where a bundled ffmpeg is looked for.
    explicit VideoCompressionService(QString programFolder);
    ~VideoCompressionService();

    // Fails with "ไม่พบไฟล์วิดีโอต้นฉบับ" when the clip is missing, with a ProcessError carrying
    // ffmpeg's trimmed error output when the run fails or is cancelled.
    [[nodiscard]] QCoro::Task<CompressionResult> compress(Recording recording, CompressionSettings settings,
                                                          ProgressHandler onProgress = {});
    // Kills the running ffmpeg, if any; the compress in progress then fails.
    void cancel();

    // The bundled ffmpeg beside the program when there is one (looked up on every call), else
    // the bare name for the search path.
    [[nodiscard]] QString ffmpegPath() const;

    [[nodiscard]] static CompressionPlan plan(qint64 durationSeconds, const CompressionSettings& settings);
    [[nodiscard]] static QStringList arguments(const QString& sourcePath, const QString& outputPath,
                                               const CompressionSettings& settings, const CompressionPlan& plan);
    [[nodiscard]] static QString outputPathFor(const QString& sourcePath);
    // Compressions a killed program left at "compressing": the half-written copies are deleted and
    // the rows go back to "none", so the library offers them again. Run once at start-up, before
    // any compression; returns the paths deleted. The clips themselves are never touched.
    [[nodiscard]] static QCoro::Task<QStringList> settleInterrupted(std::shared_ptr<RecordingRepository> repository);
    // Reads one line of ffmpeg's progress output; nothing for lines other than "out_time_ms=".
    [[nodiscard]] static std::optional<CompressionProgress> progressFrom(QByteArrayView line, qint64 durationSeconds,
                                                                         qint64 elapsedMs);

    // ffmpeg's trimmed error output with the lines that give the reason (not its description of
    // the input and output) put first, so that a two-line view shows why it stopped.
    [[nodiscard]] static QString failureMessage(const QString& errorOutput);

private:
    QString m_programFolder;
    QPointer<QProcess> m_running;
    bool m_compressing = false;
    bool m_cancelRequested = false;
};

} // namespace corvanta
