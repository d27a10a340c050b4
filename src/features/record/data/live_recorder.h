#pragma once

#include "features/record/capture/captured_media.h"
#include "features/record/domain/evidence_band.h"
#include "features/record/domain/evidence_overlay_request.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class QThread;

namespace corvanta {

class AppLogger;
class EncoderWorker;
class CaptureSoundTrack;
class LiveBandText;

// One recording: camera frames at a constant rate from the clip's origin (each frame time gets
// the newest picture taken by then, so a late frame repeats the last one and an early one waits
// for its turn) go to ffmpeg, which burns the evidence band as it encodes and writes fragmented
// MP4, so the file on disk is always playable up to its last fragment. An encoder that falls
// behind is replaced by one with a faster preset (the clip continues in a further part, joined
// at the end without re-encoding); only at the fastest preset are pictures dropped, each counted.
// Sound is kept beside it, placed by its capture time, and joined at the end (padded with
// silence to the picture's length). Frames and sound may be pushed from any thread as soon as
// the recorder exists; the encoder has a thread of its own.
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
        // Where the band's items lie in `frameSize`; laid out from the font when the recorder is
        // made (on the GUI thread: the font database lives there), or here when given.
        std::optional<EvidenceBandLayout> bandLayout;
        std::optional<QString> logoPath;
        // Written beside the capture, so a capture left behind by a crash can be finished later.
        QByteArray description;
        // The steady-clock time the clip starts at (the scan); 0: when the encoder has started.
        qint64 originNs = 0;
        // Camera pictures held for the encoder, and pictures' worth of data waiting in its pipe,
        // before pictures are dropped (two seconds at 30 fps: ffmpeg takes a moment to start on
        // a busy machine).
        int maxQueuedFrames = 60;
        std::chrono::milliseconds stallLimit{2000};
        // The camera's latest picture: the clip starts with it, not with black.
        CapturedFrame latestFrame;
    };

    static constexpr auto capturePrefix = "capture-";
    // x264 presets, from the one a recording starts with to the fastest it may step down to.
    static constexpr std::array<const char*, 3> presets{"veryfast", "superfast", "ultrafast"};

    LiveRecorder(Settings settings, std::shared_ptr<AppLogger> logger, QObject* parent = nullptr);
    ~LiveRecorder() override;

    // Starts ffmpeg; throws ProcessError when it cannot run.
    [[nodiscard]] QCoro::Task<> start();
    void pushFrame(const CapturedFrame& frame);
    void pushAudio(const CapturedAudio& audio);
    // The band's weight item from now on (the encoder reads it before every picture); nothing
    // when the band shows no weight. The last one set before `finish` is on the clip's last pictures.
    void setBandWeight(const QString& itemText);
    // Replaces the description beside the running capture (its facts changed: the weight), so a
    // start after a crash files the clip with them. Written off the calling thread, whole.
    void setDescription(const QByteArray& description);
    // Ends the picture, joins the sound and moves the index to the front; returns the finished
    // clip. Also after an interruption: what was captured is kept. Throws CameraError
    // "RecordingFailed" when nothing usable was written.
    [[nodiscard]] QCoro::Task<QString> finish();

    [[nodiscard]] QString capturePath() const { return m_capturePath; }
    [[nodiscard]] qint64 framesWritten() const;
    [[nodiscard]] qint64 framesDropped() const;
    [[nodiscard]] int presetSteps() const;
    [[nodiscard]] bool hasSound() const;

    // The arguments of the live encoder writing part `part` (0 the first) of a clip, with preset
    // `presets[preset]`, its first picture `offsetSeconds` into the clip. Every part has the same
    // stream headers, so the parts join without re-encoding.
    [[nodiscard]] static QStringList encoderArguments(const Settings& settings, const QString& partPath,
                                                      int preset = 0, double offsetSeconds = 0);
    // Where part `part` of the capture at `capturePath` is written (the capture itself for 0).
    [[nodiscard]] static QString partPath(const QString& capturePath, int part);
    // The arguments that join the parts (input 0: one file, or a concat list when `concatList`)
    // and the sound into the finished clip, index at the front. The sound is padded with silence
    // and cut to the picture's length (`pictureSeconds` when known).
    [[nodiscard]] static QStringList finishArguments(const QString& input, bool concatList,
                                                     const std::optional<QString>& soundPath,
                                                     std::optional<double> pictureSeconds, const QString& outputPath);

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
    std::shared_ptr<LiveBandText> m_weight;
    std::shared_ptr<LiveBandText> m_description;
    bool m_interrupted = false;
    bool m_finished = false;
    qint64 m_nextDropReport = 1;
};

// Finishes the parts of a capture into `outputPath`: each cut at its last complete fragment,
// joined in order, sound added (when given), index moved to the front; the picture is copied,
// never encoded again. Throws CameraError "RecordingFailed" and leaves the capture as it is when
// that cannot be done.
[[nodiscard]] QCoro::Task<> finishCapture(QString ffmpegProgram, QStringList partPaths, std::optional<QString> soundPath,
                                          QString outputPath, std::optional<double> pictureSeconds = std::nullopt);

} // namespace corvanta
