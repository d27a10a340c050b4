/*
 * Implements the FeedCameraService hooks over platform_capture. Discovery stores the platform's
 * CaptureDevice list and hands out list positions as ids. createFeed picks a format for the chosen
 * device and wraps the opened camera and a deferred microphone in a CameraFeed. describeFailure
 * refines the generic error into the codes the screens know. createFeed indexes m_devices
 * directly, so discovery must have run and the index must be in range.
 */
#include "features/record/data/platform_camera_service.h"

#include "core/errors/app_error.h"
#include "features/record/data/camera_feed.h"
#include "features/record/data/platform_camera_support.h"

#include <QPointer>

namespace corvanta {

namespace {

// Maps platform format names to Qt formats so chooseCameraFormat can rank them. YUY2 and YUYV are
// taken as one layout. Unknown names become Format_Invalid, which counts neither as MJPEG nor as
// 4:2:0.
QVideoFrameFormat::PixelFormat qtPixelFormat(const QString& name) {
    if (name == QLatin1String("MJPG")) return QVideoFrameFormat::Format_Jpeg;
    if (name == QLatin1String("I420")) return QVideoFrameFormat::Format_YUV420P;
    if (name == QLatin1String("YV12")) return QVideoFrameFormat::Format_YV12;
    if (name == QLatin1String("NV12")) return QVideoFrameFormat::Format_NV12;
    if (name == QLatin1String("NV21")) return QVideoFrameFormat::Format_NV21;
    if (name == QLatin1String("YUY2") || name == QLatin1String("YUYV")) return QVideoFrameFormat::Format_YUYV;
    if (name == QLatin1String("UYVY")) return QVideoFrameFormat::Format_UYVY;
    return QVideoFrameFormat::Format_Invalid;
}

} // namespace

PlatformCameraService::PlatformCameraService(Options options, std::shared_ptr<AppLogger> logger, QObject* parent)
    : FeedCameraService(std::move(options), std::move(logger), parent) {}

PlatformCameraService::~PlatformCameraService() = default;

QCoro::Task<std::vector<CameraDevice>> PlatformCameraService::discoverDevices() {
    // The QPointer notices if the service is destroyed during the await, when `this` could no
    // longer be used.
    QPointer<PlatformCameraService> self(this);
    auto listing = platform_capture::listCameras();
    std::vector<CaptureDevice> listed = co_await std::move(listing);
    // The program may have closed while the devices were listed.
    if (!self) throw StateError(QStringLiteral("The camera service was closed while listing cameras."));
    m_devices = std::move(listed);
    std::vector<CameraDevice> devices;
    // The id is the list position, so ids follow the order of the latest listing.
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        devices.push_back({QString::number(i), cleanCameraName(m_devices[i].name)});
    co_return devices;
}

std::optional<CaptureFormat> PlatformCameraService::formatFor(const CaptureDevice& device,
                                                              const CameraConfiguration& configuration) {
    std::vector<CameraFormatOption> options;
    for (const auto& format : device.formats)
        options.push_back({format.size, qtPixelFormat(format.pixelFormat), float(format.minFps), float(format.maxFps)});
    const auto choice = chooseCameraFormat(options, configuration.resolution, configuration.fps);
    if (!choice) return std::nullopt;
    return device.formats[*choice];
}

std::unique_ptr<CameraFeed> PlatformCameraService::createFeed(qsizetype index, const CameraConfiguration& configuration) {
    const CaptureDevice& device = m_devices[std::size_t(index)];
    const auto format = formatFor(device, configuration);
    if (!format)
        throw CameraError(QStringLiteral("CameraError"), QStringLiteral("The camera offers no picture format."));
    // The microphone is passed as a factory, so it is opened only when the feed calls it.
    return std::make_unique<CameraFeed>(platform_capture::openCamera(device, *format, configuration.fps),
                                        [] { return platform_capture::openMicrophone(); }, m_logger);
}

CameraError PlatformCameraService::describeFailure(const QString& code, const QString& description) const {
    // Only the generic "CameraError" code is refined from the platform text. deviceStillPresent is
    // passed as true, so "CameraNotFound" never comes from this path.
    if (code != QLatin1String("CameraError")) return CameraError(code, description);
    return cameraErrorFromPlatform(description, true);
}

} // namespace corvanta
