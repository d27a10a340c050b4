#pragma once

#include "features/record/capture/capture_source.h"
#include "features/record/data/feed_camera_service.h"

#include <vector>

namespace corvanta {

// The camera service over the platform's cameras (on Linux GStreamer pipelines the program
// builds itself, on Windows Qt's camera): frames on threads of their own, recorded by the
// product's own encoder. A camera that opens but sends no picture is opened again, and a
// finished file is checked before it is handed out, so a broken clip is never reported as saved.
class PlatformCameraService final : public FeedCameraService {
    Q_OBJECT
public:
    using Options = FeedCameraService::Common;

    explicit PlatformCameraService(Options options, std::shared_ptr<AppLogger> logger = nullptr,
                                   QObject* parent = nullptr);
    ~PlatformCameraService() override;

    QCoro::Task<std::vector<CameraDevice>> discoverDevices() override;

    // The format asked for when `device` is opened with `configuration`; none when it lists none.
    [[nodiscard]] static std::optional<CaptureFormat> formatFor(const CaptureDevice& device,
                                                                const CameraConfiguration& configuration);

protected:
    [[nodiscard]] qsizetype deviceCount() const override { return qsizetype(m_devices.size()); }
    [[nodiscard]] std::unique_ptr<CameraFeed> createFeed(qsizetype index,
                                                         const CameraConfiguration& configuration) override;
    [[nodiscard]] CameraError describeFailure(const QString& code, const QString& description) const override;

private:
    std::vector<CaptureDevice> m_devices;
};

} // namespace corvanta
