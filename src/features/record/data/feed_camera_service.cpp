/*
 * Adapts a CameraFeed to the CameraService interface, holding at most one feed at a time in
 * m_feed. initialize checks the numeric device id, closes any earlier feed, then creates and opens
 * a new one, opening again while the camera sends no pictures. Recording calls reach the feed and
 * its recorder; startVideoRecording stores the clip's origin so that stopVideoRecording can
 * measure the seconds recorded. After each await a QPointer to the service is checked, so a
 * service destroyed meanwhile ends the coroutine without touching its members.
 */
#include "features/record/data/feed_camera_service.h"

#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "features/record/data/camera_feed.h"
#include "features/record/data/mp4_inspection.h"
#include "features/record/domain/camera_preview.h"

namespace corvanta {

FeedCameraService::FeedCameraService(Common common, std::shared_ptr<AppLogger> logger, QObject* parent)
    : CameraService(parent), m_common(std::move(common)), m_logger(std::move(logger)) {}

// closeFeed clears m_feed before deleting the feed, so data() is null here once the feed is gone
// and the delete does nothing.
FeedCameraService::~FeedCameraService() { delete m_feed.data(); }

CameraError FeedCameraService::describeFailure(const QString& code, const QString& description) const {
    return CameraError(code, description);
}

CameraPreview* FeedCameraService::controller() const { return m_feed ? m_feed->preview() : nullptr; }

bool FeedCameraService::isCapturing() const { return m_feed && m_feed->isRecording(); }

QCoro::Task<> FeedCameraService::initialize(QString deviceId, CameraConfiguration configuration) {
    bool isNumber = false;
    const int index = deviceId.toInt(&isNumber);
    if (!isNumber) throw FormatError(QStringLiteral("Invalid camera id: \"%1\"").arg(deviceId));
    // The index must lie in [0, deviceCount()), the count the subclass gives.
    if (index < 0 || index >= deviceCount()) throw StateError(QString::fromLatin1(deviceUnavailableMessage));
    QPointer<FeedCameraService> self(this);
    // Closing the earlier feed first keeps at most one feed open.
    auto closing = closeFeed();
    co_await std::move(closing);
    if (!self) co_return;

    // Zero or a negative setting still gives one attempt; with the default of 2 the camera is
    // opened at most twice.
    const int attempts = qMax(1, m_common.openAttempts);
    for (int attempt = 1;; ++attempt) {
        std::unique_ptr<CameraFeed> created = createFeed(index, configuration);
        // The unique_ptr gives up ownership and the Qt parent set next takes it; the QPointer
        // turns null if the feed is destroyed during the open.
        QPointer<CameraFeed> feed = created.release();
        feed->setParent(this);
        connect(feed, &CameraFeed::recordingInterrupted, this, &CameraService::captureInterrupted);
        connect(feed, &CameraFeed::soundUnavailable, this, &CameraService::soundUnavailable);
        // The feed is published and controllerChanged emitted before opening, so controller()
        // already returns its preview while it opens.
        m_feed = feed;
        m_configuration = configuration;
        Q_EMIT controllerChanged();
        std::optional<CameraError> failure;
        try {
            auto opening = feed->open(m_common.firstFrameTimeout);
            co_await std::move(opening);
            co_return;
        } catch (const CameraError& error) {
            failure = describeFailure(error.code(), error.description());
        }
        if (!self) co_return;
        // Opening again needs attempts left, the "CameraNoFrames" code and m_feed still being this
        // feed; an initialize or dispose during the open replaced or cleared it. Example: with 2
        // attempts, a first failure for no frames retries and a second one throws.
        const bool retry = attempt < attempts && failure->code() == QLatin1String("CameraNoFrames") && m_feed == feed;
        if (!retry) throw *failure;
        if (m_logger) m_logger->warning(QStringLiteral("The camera sent no picture; opening it again."));
        auto again = closeFeed();
        co_await std::move(again);
        if (!self) co_return;
    }
}

QCoro::Task<> FeedCameraService::closeFeed() {
    QPointer<CameraFeed> feed = m_feed;
    if (!feed) co_return;
    // Cleared and signalled before awaiting close, so a second closeFeed during that await returns
    // at once.
    m_feed = nullptr;
    Q_EMIT controllerChanged();
    auto closing = feed->close();
    co_await std::move(closing);
    delete feed.data();
}

QCoro::Task<> FeedCameraService::startVideoRecording(RecordingRequest request) {
    QPointer<CameraFeed> feed = m_feed;
    if (!feed || !feed->preview()->isInitialized()) throw StateError(QString::fromLatin1(notInitializedMessage));
    if (feed->isRecording()) throw StateError(QStringLiteral("A video recording is already running."));
    LiveRecorder::Settings settings;
    settings.ffmpegProgram = m_common.ffmpegProgram;
    settings.folder = m_common.captureFolder;
    settings.frameSize = feed->preview()->previewSize();
    settings.fps = qBound(1, m_configuration.fps, 120);
    settings.withSound = m_configuration.audioEnabled;
    settings.band = std::move(request.band);
    settings.fontFile = std::move(request.fontFile);
    settings.logoPath = std::move(request.logoPath);
    settings.description = std::move(request.description);
    // A request origin of zero or less takes the current capture clock.
    settings.originNs = request.originNs > 0 ? request.originNs : captureClockNs();
    m_originNs = settings.originNs;
    auto starting = feed->startRecording(std::move(settings));
    co_await std::move(starting);
}

QCoro::Task<QString> FeedCameraService::stopVideoRecording() {
    QPointer<CameraFeed> feed = m_feed;
    if (!feed) throw StateError(QString::fromLatin1(notInitializedMessage));
    if (!feed->isRecording()) throw StateError(QStringLiteral("No video recording is running."));
    // Measured from the stored origin before the stop is awaited.
    const double recordedSeconds = double(captureClockNs() - m_originNs) / 1e9;
    auto stopping = feed->stopRecording();
    const QString path = co_await std::move(stopping);
    auto check = ensureUsableRecording(path, recordedSeconds);
    co_await std::move(check);
    co_return path;
}

void FeedCameraService::setBandWeight(const QString& itemText) {
    // Without a feed or a running recorder the weight is dropped.
    if (m_feed && m_feed->recorder()) m_feed->recorder()->setBandWeight(itemText);
}

void FeedCameraService::setCaptureDescription(const QByteArray& description) {
    if (m_feed && m_feed->recorder()) m_feed->recorder()->setDescription(description);
}

QCoro::Task<> FeedCameraService::dispose() {
    auto closing = closeFeed();
    co_await std::move(closing);
}

} // namespace corvanta
