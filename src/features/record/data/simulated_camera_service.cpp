/*
 * Builds the simulated camera service. optionsFrom parses installation settings into Options, and
 * discoverDevices copies the configured names into m_discovered. createFeed makes a
 * SimulatedCaptureSource for an index, with frame size, rate, sound and any configured refusal,
 * and wraps it in a CameraFeed. Discovery indices key both m_discovered and openFailures, the
 * latter as their decimal string.
 */
#include "features/record/data/simulated_camera_service.h"

#include "core/errors/app_error.h"
#include "core/platform/app_folders.h"
#include "core/platform/installation_config.h"
#include "features/record/data/camera_feed.h"
#include "features/record/data/simulated_capture_source.h"

namespace corvanta {

namespace {

// The microphone of a desk that has none.
class MissingMicrophone final : public CaptureSource {
public:
    // Always throws "NoMicrophone". The unreachable co_return is what makes this a coroutine, so
    // the error surfaces when the task runs.
    QCoro::Task<> open() override {
        throw CameraError(QStringLiteral("NoMicrophone"), QStringLiteral("No microphone was found."));
        co_return;
    }
    QCoro::Task<> close() override { co_return; }
};

FeedCameraService::Common commonOf(const SimulatedCameraService::Options& options) {
    FeedCameraService::Common common;
    common.captureFolder = options.captureFolder;
    common.ffmpegProgram = options.ffmpegProgram;
    // Only the folder, the ffmpeg program and openAttempts are taken over; the other Common fields
    // keep their defaults.
    common.openAttempts = 1;
    return common;
}

} // namespace

SimulatedCameraService::SimulatedCameraService(Options options, std::shared_ptr<AppLogger> logger, QObject* parent)
    : FeedCameraService(commonOf(options), std::move(logger), parent), m_options(std::move(options)) {}

SimulatedCameraService::~SimulatedCameraService() = default;

SimulatedCameraService::Options SimulatedCameraService::optionsFrom(const InstallationConfig& config,
                                                                    const AppFolders& folders) {
    Options options;
    options.captureFolder = folders.captures;
    // "none", in any case, lists no camera, and an empty value keeps the default single device.
    // Otherwise names are split on "|", so "Front|Back" gives devices "0" and "1".
    const QString devices = config.simulatedCameraDevices.trimmed();
    if (devices.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        options.deviceNames.clear();
    } else if (!devices.isEmpty()) {
        options.deviceNames = devices.split(QLatin1Char('|'));
    }
    // Entries are "id:code" pairs separated by commas. For example, "1:CameraAccessDenied" makes
    // device 1 refuse with that code. A pair with nothing before ":" is skipped, and a repeated id
    // keeps its last code.
    for (const auto& pair : config.simulatedCameraOpenFailure.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto separator = pair.indexOf(QLatin1Char(':'));
        if (separator <= 0) continue;
        options.openFailures[pair.left(separator).trimmed()] = pair.mid(separator + 1).trimmed();
    }
    // Any value other than "none" keeps the microphone, including an empty one.
    options.microphone = config.simulatedMicrophone.trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) != 0;
    return options;
}

// For example, a nominal width of 3840 falls back to 1920×1080, as does `max` with no nominal
// size.
QSize SimulatedCameraService::frameSizeFor(CameraResolution resolution) {
    if (const auto nominal = nominalFrameSize(resolution)) {
        // Nothing above Full HD: the simulated device's largest picture.
        if (nominal->width <= 1920) return {nominal->width, nominal->height};
    }
    return {1920, 1080};
}

QCoro::Task<std::vector<CameraDevice>> SimulatedCameraService::discoverDevices() {
    // createFeed indexes this copy, so a blank name is passed to the source as it stands even
    // though the listing shows "Camera".
    m_discovered = m_options.deviceNames;
    std::vector<CameraDevice> devices;
    for (qsizetype i = 0; i < m_discovered.size(); ++i) {
        const QString name = m_discovered[i].trimmed();
        devices.push_back({QString::number(i), name.isEmpty() ? QStringLiteral("Camera") : name});
    }
    co_return devices;
}

std::unique_ptr<CameraFeed> SimulatedCameraService::createFeed(qsizetype index,
                                                               const CameraConfiguration& configuration) {
    SimulatedCaptureSource::Options source;
    source.name = m_discovered[index];
    source.size = frameSizeFor(configuration.resolution);
    // The requested rate is clamped to 1–120 before it reaches the source.
    source.fps = qBound(1, configuration.fps, 120);
    source.previewFps = m_options.previewFramesPerSecond;
    source.withSound = configuration.audioEnabled && m_options.microphone;
    source.openDelay = m_options.openDelay;
    // The lookup uses the decimal index, matching the ids discoverDevices hands out.
    if (const auto failure = m_options.openFailures.find(QString::number(index)); failure != m_options.openFailures.end())
        source.openFailure = failure->second;
    // The simulated camera brings its own tone: no microphone is opened, unless the desk has
    // none, when the attempt fails as a missing one does.
    CameraFeed::MicrophoneFactory microphone;
    if (!m_options.microphone) microphone = [] { return std::make_unique<MissingMicrophone>(); };
    return std::make_unique<CameraFeed>(std::make_unique<SimulatedCaptureSource>(std::move(source)),
                                        std::move(microphone), m_logger);
}

} // namespace corvanta
