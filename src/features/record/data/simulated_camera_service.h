#pragma once

#include "features/record/domain/camera_service.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>

class QProcess;
class QTimer;

namespace corvanta {

struct AppFolders;
struct InstallationConfig;

// A camera for machines without one: discovery lists configured devices, the preview shows a
// moving picture with a clock, and capture writes a real MP4 with ffmpeg (a moving test pattern at
// the requested size and frame rate, a tone when sound is on) that ends cleanly on stop. It can
// refuse to open with a chosen error code, or list no camera at all.
class SimulatedCameraService final : public CameraService {
    Q_OBJECT
public:
    struct Options {
        QStringList deviceNames{QStringLiteral("Simulated Camera")};
        // Device id → error code it refuses to open with.
        std::map<QString, QString> openFailures;
        QString ffmpegProgram = QStringLiteral("ffmpeg");
        QString temporaryFolder;
        int previewFramesPerSecond = 15;
        std::chrono::milliseconds openDelay{100};
        std::chrono::milliseconds stopTimeout{15000};
    };

    static constexpr auto refusedDescription = "The simulated camera refused to open.";

    explicit SimulatedCameraService(Options options, QObject* parent = nullptr);
    ~SimulatedCameraService() override;

    // The options an installation configures under [camera].
    [[nodiscard]] static Options optionsFrom(const InstallationConfig& config, const AppFolders& folders);

    QCoro::Task<std::vector<CameraDevice>> discoverDevices() override;
    QCoro::Task<> initialize(QString deviceId, CameraConfiguration configuration) override;
    QCoro::Task<> startVideoRecording() override;
    QCoro::Task<QString> stopVideoRecording() override;
    QCoro::Task<> dispose() override;
    [[nodiscard]] CameraPreview* controller() const override;
    [[nodiscard]] bool isCapturing() const override { return m_capture != nullptr; }

    // The frame size each resolution step produces here (`max` gives the largest, Full HD).
    [[nodiscard]] static QSize frameSizeFor(CameraResolution resolution);

private:
    struct Camera;
    struct Capture;

    QCoro::Task<QString> finishCapture(std::unique_ptr<Capture> capture);
    void releaseCamera();

    Options m_options;
    QStringList m_discovered;
    std::unique_ptr<Camera> m_camera;
    std::unique_ptr<Capture> m_capture;
};

} // namespace corvanta
