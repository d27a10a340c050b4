#pragma once

#include "features/record/domain/camera_service.h"

#include <QCameraDevice>
#include <QList>
#include <QPointer>

#include <chrono>
#include <memory>

namespace corvanta {

class AppLogger;
class PlatformCamera;

// The camera service over Qt Multimedia (QCamera, QMediaCaptureSession, QVideoSink,
// QMediaRecorder). It holds at most one camera object. The platform is not trusted blindly:
// every wait on it is bounded, an opened camera must deliver a frame within a few seconds, and a
// finished file is checked before it is handed out, so a broken clip is never reported as saved.
class PlatformCameraService final : public CameraService {
    Q_OBJECT
public:
    struct Options {
        QString temporaryFolder; // where captures are written; the system's when empty
        std::chrono::milliseconds openTimeout{10000};
        // Per start of the camera; a camera that stays silent is restarted up to `openAttempts` times.
        std::chrono::milliseconds firstFrameTimeout{3000};
        int openAttempts = 4;
        std::chrono::milliseconds recorderTimeout{10000};
    };

    explicit PlatformCameraService(Options options, std::shared_ptr<AppLogger> logger = nullptr,
                                   QObject* parent = nullptr);
    ~PlatformCameraService() override;

    QCoro::Task<std::vector<CameraDevice>> discoverDevices() override;
    QCoro::Task<> initialize(QString deviceId, CameraConfiguration configuration) override;
    QCoro::Task<> startVideoRecording() override;
    QCoro::Task<QString> stopVideoRecording() override;
    QCoro::Task<> dispose() override;
    [[nodiscard]] CameraPreview* controller() const override;
    [[nodiscard]] bool isCapturing() const override;

private:
    [[nodiscard]] PlatformCamera* requireController() const;
    PlatformCamera* createCamera(const QCameraDevice& device, const CameraConfiguration& configuration);
    QCoro::Task<> open(QPointer<PlatformCamera> camera);
    QCoro::Task<> beginCapture(QPointer<PlatformCamera> camera);
    QCoro::Task<> startCamera(QPointer<PlatformCamera> camera);
    QCoro::Task<QSize> waitForFirstFrame(QPointer<PlatformCamera> camera);
    QCoro::Task<> stopCamera(QPointer<PlatformCamera> camera);
    QCoro::Task<> close(QPointer<PlatformCamera> camera);
    void warn(const QString& message) const;

    Options m_options;
    std::shared_ptr<AppLogger> m_logger;
    QList<QCameraDevice> m_cameras;
    QPointer<PlatformCamera> m_controller;
};

} // namespace corvanta
