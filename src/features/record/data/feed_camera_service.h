#pragma once

#include "core/errors/app_error.h"
#include "features/record/data/camera_feed.h"
#include "features/record/domain/camera_service.h"

#include <QPointer>

#include <chrono>
#include <memory>

namespace corvanta {

class AppLogger;

// What the platform and simulated camera services share: one CameraFeed at a time, recording
// through the product's own encoder. Subclasses list devices and make the feed of one.
class FeedCameraService : public CameraService {
    Q_OBJECT
public:
    struct Common {
        QString captureFolder; // where captures are written; a folder in the system's temporary one when empty
        QString ffmpegProgram = QStringLiteral("ffmpeg");
        std::chrono::milliseconds firstFrameTimeout{3000};
        // A camera that sends no picture is opened again, up to this many times in all.
        int openAttempts = 2;
    };

    FeedCameraService(Common common, std::shared_ptr<AppLogger> logger, QObject* parent = nullptr);
    ~FeedCameraService() override;

    QCoro::Task<> initialize(QString deviceId, CameraConfiguration configuration) override;
    QCoro::Task<> startVideoRecording(RecordingRequest request = {}) override;
    QCoro::Task<QString> stopVideoRecording() override;
    void setBandWeight(const QString& itemText) override;
    void setCaptureDescription(const QByteArray& description) override;
    QCoro::Task<> dispose() override;
    [[nodiscard]] CameraPreview* controller() const override;
    [[nodiscard]] bool isCapturing() const override;

    // The open feed (tests and the bench reach the recorder through it).
    [[nodiscard]] CameraFeed* feed() const { return m_feed.data(); }

protected:
    [[nodiscard]] virtual qsizetype deviceCount() const = 0;
    // A feed of the device at `index`, not yet open.
    [[nodiscard]] virtual std::unique_ptr<CameraFeed> createFeed(qsizetype index,
                                                                 const CameraConfiguration& configuration) = 0;
    // Turns a failure of the source into the error the screens know.
    [[nodiscard]] virtual CameraError describeFailure(const QString& code, const QString& description) const;

    Common m_common;
    std::shared_ptr<AppLogger> m_logger;

private:
    QCoro::Task<> closeFeed();

    QPointer<CameraFeed> m_feed;
    CameraConfiguration m_configuration;
    qint64 m_originNs = 0; // the running clip's origin on the capture clock
};

} // namespace corvanta
