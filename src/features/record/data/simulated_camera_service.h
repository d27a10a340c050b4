#pragma once

#include "features/record/data/feed_camera_service.h"

#include <QStringList>

#include <chrono>
#include <map>
#include <memory>

namespace corvanta {

struct AppFolders;
struct InstallationConfig;

// A camera for machines without one: discovery lists configured devices, and each produces a
// moving picture and a tone on a thread of its own that go through the same encoder as a real
// camera's, so a capture is a real clip with the evidence band. It can refuse to open with a
// chosen error code, or list no camera at all.
class SimulatedCameraService final : public FeedCameraService {
    Q_OBJECT
public:
    struct Options {
        QStringList deviceNames{QStringLiteral("Simulated Camera")};
        // Device id → error code it refuses to open with.
        std::map<QString, QString> openFailures;
        QString ffmpegProgram = QStringLiteral("ffmpeg");
        QString captureFolder;
        int previewFramesPerSecond = 15;
        std::chrono::milliseconds openDelay{100};
        // Without one, a recording with sound finds no microphone (as on a desk without any).
        bool microphone = true;
    };

    static constexpr auto refusedDescription = "The simulated camera refused to open.";

    explicit SimulatedCameraService(Options options, std::shared_ptr<AppLogger> logger = nullptr,
                                    QObject* parent = nullptr);
    ~SimulatedCameraService() override;

    // The options an installation configures under [camera].
    [[nodiscard]] static Options optionsFrom(const InstallationConfig& config, const AppFolders& folders);

    QCoro::Task<std::vector<CameraDevice>> discoverDevices() override;

    // The frame size each resolution step produces here (`max` gives the largest, Full HD).
    [[nodiscard]] static QSize frameSizeFor(CameraResolution resolution);

protected:
    [[nodiscard]] qsizetype deviceCount() const override { return m_discovered.size(); }
    [[nodiscard]] std::unique_ptr<CameraFeed> createFeed(qsizetype index,
                                                         const CameraConfiguration& configuration) override;

private:
    Options m_options;
    QStringList m_discovered;
};

} // namespace corvanta
