/*
 * Works out how one clip is compressed and runs ffmpeg for it. plan derives the bit rates, height
 * limit and encoder from the clip's duration and the settings, and arguments turns them into an
 * ffmpeg command line. compress deletes any earlier copy, runs ffmpeg while turning its progress
 * lines into fraction and time-left updates, then keeps or deletes the new copy. settleInterrupted
 * cleans up after runs a killed program left unfinished. m_compressing, m_cancelRequested and
 * m_running tie cancel to the one compress in progress.
 */
#include "features/compression/data/video_compression_service.h"

#include "features/library/domain/recording_repository.h"

#include "core/async/process_runner.h"
#include "core/async/run_on.h"
#include "core/errors/app_error.h"
#include "core/platform/platform_info.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cmath>

namespace corvanta {

namespace {

constexpr qint64 kMinimumDurationSeconds = 1;
constexpr qint64 kMaximumDurationSeconds = 86400;
constexpr int kMinimumVideoKbps = 300;
constexpr int kMaximumVideoKbps = 50000;
// 8192 kbit per MB; 4 % of the target is left for the container.
constexpr double kKbitPerMb = 8192.0;
constexpr double kPayloadShare = 0.96;

// A fixed resolution wins. Auto picks by bit rate: 1838 kbps gives 1080, 1000 gives 720, and
// anything under 800 gives 480.
int heightLimitFor(CompressionResolution resolution, int videoKbps) {
    switch (resolution) {
    case CompressionResolution::p1080: return 1080;
    case CompressionResolution::p720: return 720;
    case CompressionResolution::p480: return 480;
    case CompressionResolution::automatic: break;
    }
    if (videoKbps >= 1600) return 1080;
    if (videoKbps >= 800) return 720;
    return 480;
}

// Software, and any value not matched above, falls back to libx264.
QString encoderFor(CompressionHardware hardware) {
    switch (hardware) {
    case CompressionHardware::nvidia: return QStringLiteral("h264_nvenc");
    case CompressionHardware::intel: return QStringLiteral("h264_qsv");
    case CompressionHardware::videoToolbox: return QStringLiteral("h264_videotoolbox");
    case CompressionHardware::software: break;
    }
    return QStringLiteral("libx264");
}

// Gives ffmpeg's bit rate form, so 1838 becomes "1838k".
QString kbps(qint64 value) { return QString::number(value) + u'k'; }

} // namespace

VideoCompressionService::VideoCompressionService(QString programFolder) : m_programFolder(std::move(programFolder)) {}

VideoCompressionService::~VideoCompressionService() { cancel(); }

// The isEmpty check matters because QDir("") means the current directory, so an empty folder would
// otherwise pick up an ffmpeg found there.
QString VideoCompressionService::ffmpegPath() const {
    const QString bundled = QDir(m_programFolder).filePath(PlatformInfo::executableFileName(QStringLiteral("ffmpeg")));
    if (!m_programFolder.isEmpty() && QFileInfo(bundled).isFile()) return QFileInfo(bundled).absoluteFilePath();
    return QStringLiteral("ffmpeg");
}

// The budget is the target size in kbit, less the container share, spread over the duration, minus
// audio. For 25 MB, 100 s and 128 kbps audio: 25 × 8192 × 0.96 / 100 − 128 = 1838.08, which rounds
// to 1838. With auto resolution that gives height 1080, a peak of lround(2113.7) = 2114 and a
// buffer of 3676.
CompressionPlan VideoCompressionService::plan(qint64 durationSeconds, const CompressionSettings& settings) {
    CompressionPlan plan;
    // Clamping to at least 1 second keeps the division below from dividing by zero for a clip with
    // no known duration.
    plan.durationSeconds = std::clamp(durationSeconds, kMinimumDurationSeconds, kMaximumDurationSeconds);
    const double audioKbps = settings.removeAudio ? 0.0 : static_cast<double>(settings.audioBitrateKbps);
    const double videoKbps = static_cast<double>(settings.targetSizeMb) * kKbitPerMb * kPayloadShare /
                                 static_cast<double>(plan.durationSeconds) -
                             audioKbps;
    // std::lround rounds halves away from zero.
    plan.videoBitrateKbps = static_cast<int>(
        std::lround(std::clamp(videoKbps, double(kMinimumVideoKbps), double(kMaximumVideoKbps))));
    plan.heightLimit = heightLimitFor(settings.resolution, plan.videoBitrateKbps);
    plan.encoder = encoderFor(settings.hardware);
    plan.peakBitrateKbps = static_cast<int>(std::lround(plan.videoBitrateKbps * 1.15));
    plan.bufferKbps = 2 * plan.videoBitrateKbps;
    return plan;
}

// "0:a?" makes audio optional, so clips without sound do not fail. "scale=-2" keeps the width
// proportional and even, and "min(h,ih)" never enlarges a smaller clip. "-progress pipe:1" writes
// key=value lines to standard output, which progressFrom reads, and "-y" overwrites without
// asking.
QStringList VideoCompressionService::arguments(const QString& sourcePath, const QString& outputPath,
                                               const CompressionSettings& settings, const CompressionPlan& plan) {
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-y"), QStringLiteral("-i"), sourcePath,
                     QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-map"), QStringLiteral("0:a?"),
                     QStringLiteral("-vf"),
                     QStringLiteral("scale=-2:'min(%1,ih)'").arg(plan.heightLimit),
                     QStringLiteral("-c:v"), plan.encoder,
                     QStringLiteral("-preset"), nameText(settings.preset),
                     QStringLiteral("-b:v"), kbps(plan.videoBitrateKbps),
                     QStringLiteral("-maxrate"), kbps(plan.peakBitrateKbps),
                     QStringLiteral("-bufsize"), kbps(plan.bufferKbps)};
    // -an drops every audio stream, so the audio bit rate setting is ignored here.
    if (settings.removeAudio) {
        args << QStringLiteral("-an");
    } else {
        args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
             << kbps(settings.audioBitrateKbps);
    }
    args << QStringLiteral("-movflags") << QStringLiteral("+faststart") << QStringLiteral("-progress")
         << QStringLiteral("pipe:1") << QStringLiteral("-nostats") << outputPath;
    return args;
}

// "/x/A.mp4" becomes "/x/A.compressed.mp4". completeBaseName keeps earlier dots, so "A.b.mp4"
// becomes "A.b.compressed.mp4".
QString VideoCompressionService::outputPathFor(const QString& sourcePath) {
    const QFileInfo source(sourcePath);
    return source.dir().filePath(source.completeBaseName() + QStringLiteral(".compressed.mp4"));
}

std::optional<CompressionProgress> VideoCompressionService::progressFrom(QByteArrayView line, qint64 durationSeconds,
                                                                         qint64 elapsedMs) {
    static constexpr QByteArrayView prefix("out_time_ms=");
    if (!line.startsWith(prefix)) return std::nullopt;
    bool ok = false;
    // ffmpeg 5.1 writes microseconds under this name; "N/A" counts as 0.
    qint64 positionUs = line.sliced(prefix.size()).trimmed().toLongLong(&ok);
    if (!ok) positionUs = 0;
    const qint64 duration = std::clamp(durationSeconds, kMinimumDurationSeconds, kMaximumDurationSeconds);
    CompressionProgress progress;
    // For example, 30,000,000 µs into a 60 s clip gives 0.5. Overshoot is capped at 1.0.
    progress.fraction = std::clamp(static_cast<double>(positionUs) / (static_cast<double>(duration) * 1e6), 0.0, 1.0);
    // Time left is extrapolated from elapsed time: 20,000 ms at 0.5 leaves 20,000 ms. Up to 1 %
    // nothing is estimated, since a tiny fraction would give a huge, unsteady figure.
    if (progress.fraction > 0.01) {
        const double remainingMs = static_cast<double>(elapsedMs) * (1.0 - progress.fraction) / progress.fraction;
        progress.remaining = std::chrono::milliseconds(std::llround(remainingMs));
    }
    return progress;
}

// For "Input #0…", "  Stream #0:0…" and "x.mp4: Invalid data", only the last line counts as a
// reason. The result is that line, a blank line, then the whole output.
QString VideoCompressionService::failureMessage(const QString& errorOutput) {
    const QString output = errorOutput.trimmed();
    static const QStringList description{QStringLiteral("Input #"), QStringLiteral("Output #"),
                                         QStringLiteral("Stream mapping:"), QStringLiteral("Press [q]")};
    QStringList reasons;
    for (const auto& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        // Indented lines belong to the description of a stream.
        if (line.front().isSpace()) continue;
        if (std::any_of(description.begin(), description.end(), [&](const QString& p) { return line.startsWith(p); }))
            continue;
        reasons << line.trimmed();
    }
    const QString lead = reasons.join(u'\n');
    // When nothing is left, or the reasons are already the whole output, the output is returned
    // once and not repeated.
    if (reasons.isEmpty() || lead == output) return output;
    return lead + QStringLiteral("\n\n") + output;
}

// Rows are reset only after the deletions finish, one awaited write at a time. The returned list
// holds only files that existed and were removed.
QCoro::Task<QStringList> VideoCompressionService::settleInterrupted(std::shared_ptr<RecordingRepository> repository) {
    auto listing = repository->getByCompressionStatus(CompressionStatus::compressing);
    const auto interrupted = co_await std::move(listing);
    QStringList outputs;
    for (const auto& recording : interrupted) outputs << outputPathFor(recording.localPath);
    auto removing = runInBackground([outputs] {
        QStringList removed;
        for (const auto& path : outputs)
            if (QFileInfo::exists(path) && QFile::remove(path)) removed << path;
        return removed;
    });
    const QStringList removed = co_await std::move(removing);
    for (const auto& recording : interrupted) {
        auto reset = repository->updateCompression(CompressionStatus::none, recording.uuid);
        co_await std::move(reset);
    }
    co_return removed;
}

// The flag is only set while a compress is active. The QPointer is null once the process object is
// gone, so kill is reached only for a live process.
void VideoCompressionService::cancel() {
    if (m_compressing) m_cancelRequested = true;
    if (m_running) m_running->kill();
}

QCoro::Task<CompressionResult> VideoCompressionService::compress(Recording recording, CompressionSettings settings,
                                                                 ProgressHandler onProgress) {
    // Running's destructor clears m_compressing on every way out: a normal return, any throw
    // below, or the coroutine being destroyed.
    if (m_compressing) throw StateError(QStringLiteral("A compression is already running."));
    m_compressing = true;
    m_cancelRequested = false;
    struct Running {
        VideoCompressionService* service;
        ~Running() { service->m_compressing = false; }
    } running{this};

    const QString sourcePath = recording.localPath;
    const QString outputPath = outputPathFor(sourcePath);
    // An earlier output goes before the run starts, also when this run then fails.
    auto prepare = runInBackground([sourcePath, outputPath] {
        if (!QFileInfo(sourcePath).isFile()) return false;
        if (QFileInfo::exists(outputPath) && !QFile::remove(outputPath))
            throw FileSystemError(QStringLiteral("Could not delete the earlier compressed file."), outputPath);
        return true;
    });
    // The background check returns false only for a missing source. An old copy that cannot be
    // deleted throws from inside and ends the run there.
    if (!co_await std::move(prepare))
        throw FileSystemError(QStringLiteral("ไม่พบไฟล์วิดีโอต้นฉบับ"), sourcePath);

    const auto compression = plan(recording.durationSeconds, settings);
    const auto args = arguments(sourcePath, outputPath, settings, compression);
    const QString program = ffmpegPath();
    // A cancel that came while the files were being checked: nothing is started.
    if (m_cancelRequested) throw ProcessError(program, args, QStringLiteral("Compression was cancelled."));

    QElapsedTimer stopwatch;
    stopwatch.start();
    const qint64 duration = compression.durationSeconds;
    // Capturing by reference holds because stopwatch and onProgress live in this coroutine frame
    // until the awaited run completes.
    OutputLineHandler onLine = [&stopwatch, &onProgress, duration](const QByteArray& line) {
        const auto progress = progressFrom(line, duration, stopwatch.elapsed());
        if (progress && onProgress) onProgress(progress->fraction, progress->remaining);
    };
    auto process = makeWorkerProcess();
    // cancel reaches the process only through this pointer, so it is set before the run starts and
    // cleared right after it ends.
    m_running = process.get();
    auto run = runProcess(*process, program, args, std::move(onLine));
    const ProcessOutcome outcome = co_await std::move(run);
    m_running = nullptr;

    auto settle = runInBackground([sourcePath, outputPath, ok = outcome.succeeded()]() -> std::optional<CompressionResult> {
        const QFileInfo output(outputPath);
        // A success needs both a clean exit and an output file. Any other outcome deletes a
        // partial file and gives nullopt.
        if (ok && output.isFile()) {
            CompressionResult result{outputPath, output.size(), QFileInfo(sourcePath).size(), false};
            // A short clip can come out larger; a copy that saves nothing is not kept.
            if (result.originalSize > 0 && result.size >= result.originalSize) {
                QFile::remove(outputPath);
                result.outputPath.clear();
                result.keptOriginal = true;
            }
            return result;
        }
        if (QFileInfo::exists(outputPath)) QFile::remove(outputPath);
        return std::nullopt;
    });
    const auto result = co_await std::move(settle);
    if (result) {
        // The final 1.0 is sent because the last progress line may stop short of the end.
        if (onProgress) onProgress(1.0, std::chrono::milliseconds(0));
        co_return *result;
    }
    // A failed start has no error output, so the start error is reported as it is.
    if (!outcome.started) throw ProcessError(program, args, outcome.errorString);
    QString message = failureMessage(QString::fromUtf8(outcome.standardError));
    // The fallback text depends only on the exit code: 0 means ffmpeg exited cleanly but produced
    // no usable file.
    if (message.isEmpty()) {
        message = outcome.exitCode == 0
                      ? QStringLiteral("ffmpeg wrote no output file.")
                      : QStringLiteral("ffmpeg stopped with exit code %1.").arg(outcome.exitCode);
    }
    throw ProcessError(program, args, message, outcome.exitCode);
}

} // namespace corvanta
