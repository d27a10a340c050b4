#pragma once

#include "core/platform/capture/captured_media.h"
#include "features/record/domain/evidence_overlay_request.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class QThread;

namespace corvanta {

class AppLogger;
class EncoderWorker;
class CaptureSoundTrack;

// One recording: camera frames at a constant rate (a late frame repeats the last one, an early
// one waits for its turn) go to one ffmpeg process that burns the evidence band as it encodes and
// writes fragmented MP4, so the file on disk is always playable up to its last fragment. Sound is
// kept beside it, placed by its capture time, and joined at the end without re-encoding the
// picture. Frames and sound may be pushed from any thread; the encoder has a thread of its own.
class LiveRecorder final : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString ffmpegProgram = QStringLiteral("ffmpeg");
        QString folder;         // where the capture and its companions are written
        QSize frameSize;
        int fps = 30;
        bool withSound = false;
        std::optional<EvidenceOverlayRequest> band; // none, or no text item: nothing is drawn
        QString fontFile;
        std::optional<QString> logoPath;
        // Written beside the capture, so a capture left behind by a crash can be finished later.
        QByteArray description;
        // Frames waiting for the encoder before new ones are dropped (two seconds at 30 fps: ffmpeg
        // takes a moment to start on a busy machine).
        int maxQueuedFrames = 60;
        std::chrono::milliseconds stallLimit{2000};
        // The camera's latest picture: the clip starts with it, not with black.
        CapturedFrame latestFrame;
    };

    static constexpr auto capturePrefix = "capture-";

    LiveRecorder(Settings settings, std::shared_ptr<AppLogger> logger, QObject* parent = nullptr);
    ~LiveRecorder() override;

    // Starts ffmpeg; throws ProcessError when it cannot run.
    [[nodiscard]] QCoro::Task<> start();
    void pushFrame(const CapturedFrame& frame);
    void pushAudio(const CapturedAudio& audio);
    // Ends the picture, joins the sound and moves the index to the front; returns the finished
    // clip. Also after an interruption: what was captured is kept. Throws CameraError
    // "RecordingFailed" when nothing usable was written.
    [[nodiscard]] QCoro::Task<QString> finish();

    [[nodiscard]] QString capturePath() const { return m_capturePath; }
    [[nodiscard]] qint64 framesWritten() const;
    [[nodiscard]] qint64 framesDropped() const;
    [[nodiscard]] bool hasSound() const;

    // The arguments of the live encoder.
    [[nodiscard]] static QStringList encoderArguments(const Settings& settings, const QString& capturePath);
    // The arguments that join picture and sound into the finished clip (index at the front).
    [[nodiscard]] static QStringList finishArguments(const QString& capturePath, const std::optional<QString>& soundPath,
                                                     const QString& outputPath);

Q_SIGNALS:
    // Frames stopped arriving, or the encoder ended while recording. Emitted once.
    void interrupted(QString reason);

private:
    void reportInterruption(const QString& reason);

    Settings m_settings;
    std::shared_ptr<AppLogger> m_logger;
    QString m_capturePath;
    QString m_soundPath;
    QString m_descriptionPath;
    QThread* m_thread = nullptr;
    EncoderWorker* m_worker = nullptr;
    std::shared_ptr<CaptureSoundTrack> m_sound;
    bool m_interrupted = false;
    bool m_finished = false;
};

// Finishes a capture file into `outputPath`: cut at its last complete fragment, sound joined
// (when given), index moved to the front; the picture is copied, never encoded again. Throws
// CameraError "RecordingFailed" and leaves the capture as it is when that cannot be done.
[[nodiscard]] QCoro::Task<> finishCapture(QString ffmpegProgram, QString capturePath, std::optional<QString> soundPath,
                                          QString outputPath);

} // namespace corvanta
