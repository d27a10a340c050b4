#pragma once

#include "features/record/data/live_recorder.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

namespace corvanta {

class AppLogger;
class CameraPreview;
class CaptureSource;
struct CaptureRoute;

// One open camera: its frames go to the preview (already downscaled by the source) and, while
// recording, to a LiveRecorder together with the microphone's sound. Shared by the platform and
// the simulated camera services, so both record through the same encoder.
class CameraFeed final : public QObject {
    Q_OBJECT
public:
    // Opens the microphone for a recording with sound; none when the camera source delivers the
    // sound itself.
    using MicrophoneFactory = std::function<std::unique_ptr<CaptureSource>()>;

    CameraFeed(std::unique_ptr<CaptureSource> camera, MicrophoneFactory microphone, std::shared_ptr<AppLogger> logger,
               QObject* parent = nullptr);
    ~CameraFeed() override;

    [[nodiscard]] CameraPreview* preview() const { return m_preview; }
    [[nodiscard]] bool isRecording() const { return m_recorder != nullptr; }
    [[nodiscard]] LiveRecorder* recorder() const { return m_recorder.get(); }

    // Opens the camera and waits for its first picture; throws CameraError "CameraNoFrames" when
    // none comes within `firstFrameTimeout`, or the source's own error.
    [[nodiscard]] QCoro::Task<> open(std::chrono::milliseconds firstFrameTimeout);
    // Starts recording; the microphone is opened when `settings.withSound` (without it, the
    // recording goes on silently and `soundUnavailable` says why).
    [[nodiscard]] QCoro::Task<> startRecording(LiveRecorder::Settings settings);
    [[nodiscard]] QCoro::Task<QString> stopRecording();
    // Closes everything; a running recording is finished first and its clip left where it is.
    [[nodiscard]] QCoro::Task<> close();

Q_SIGNALS:
    void recordingInterrupted(QString reason);
    void soundUnavailable(QString reason);
    // The camera broke while no recording was running.
    void cameraFailed(QString code, QString description);

private:
    QCoro::Task<> closeMicrophone();

    std::unique_ptr<CaptureSource> m_camera;
    std::unique_ptr<CaptureSource> m_microphone;
    MicrophoneFactory m_microphoneFactory;
    std::shared_ptr<AppLogger> m_logger;
    std::shared_ptr<CaptureRoute> m_route;
    CameraPreview* m_preview;
    std::unique_ptr<LiveRecorder> m_recorder;
    bool m_closed = false;
};

} // namespace corvanta
