#pragma once

#include "features/record/capture/captured_media.h"

#include <QCoroTask>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVideoFrame>

#include <functional>
#include <memory>
#include <vector>

namespace corvanta {

// One picture format a camera offers.
struct CaptureFormat {
    QSize size;
    QString pixelFormat; // "I420", "YUY2", "NV12", "MJPG", …
    double minFps = 0;
    double maxFps = 0;

    [[nodiscard]] bool isCompressed() const { return pixelFormat == QLatin1String("MJPG"); }
    bool operator==(const CaptureFormat&) const = default;
};

// A camera the platform lists. `handle` is the platform's own object, opaque here.
struct CaptureDevice {
    QString name;
    std::vector<CaptureFormat> formats;
    std::shared_ptr<void> handle;
};

// Where frames, preview pictures and sound come from. The handlers run on the source's own
// threads, never on the UI thread, and must not block; they are set before `open()`.
// `failed` and `firstFrame` arrive on the thread that owns the source.
class CaptureSource : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(const CapturedFrame&)> frame;
        // Downscaled pictures for the screen, at most `previewWidth` wide.
        std::function<void(const QVideoFrame&)> preview;
        std::function<void(const CapturedAudio&)> audio;
    };
    static constexpr int previewWidth = 640;

    using QObject::QObject;
    ~CaptureSource() override = default;

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }

    // Starts delivering; throws CameraError when the platform refuses.
    [[nodiscard]] virtual QCoro::Task<> open() = 0;
    // Stops delivering; no handler runs once it has returned. Safe to call again.
    [[nodiscard]] virtual QCoro::Task<> close() = 0;

Q_SIGNALS:
    void firstFrame(QSize size);
    // The source broke while running (device gone, pipeline error).
    void failed(QString code, QString description);

protected:
    Handlers m_handlers;
};

// The platform's cameras and microphone.
namespace platform_capture {

[[nodiscard]] QCoro::Task<std::vector<CaptureDevice>> listCameras();
// Frames of `device` in `format` (one of its formats) at `fps` or the nearest rate it has,
// converted to I420.
[[nodiscard]] std::unique_ptr<CaptureSource> openCamera(const CaptureDevice& device, const CaptureFormat& format,
                                                        double fps);
// The default microphone; its `open()` throws CameraError "NoMicrophone" when there is none.
[[nodiscard]] std::unique_ptr<CaptureSource> openMicrophone();

} // namespace platform_capture

} // namespace corvanta
