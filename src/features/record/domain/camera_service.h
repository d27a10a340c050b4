#pragma once

#include "features/record/domain/camera_configuration.h"
#include "features/record/domain/camera_device.h"
#include "features/record/domain/evidence_overlay_request.h"

#include <QCoroTask>
#include <QObject>
#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace corvanta {

class CameraPreview;

// What a recording burns into its picture while it is captured, and what identifies it should
// the program stop before the clip is saved.
struct RecordingRequest {
    std::optional<EvidenceOverlayRequest> band; // none, or no text item: nothing is drawn
    QString fontFile;
    std::optional<QString> logoPath;
    QByteArray description; // kept beside the capture until the clip is finished
    // The steady capture clock's time the clip starts at (the start scan), so the clip covers
    // scan to scan; 0: when capture has started.
    qint64 originNs = 0;
};

// Every access to cameras goes through here. One camera object at most is held at a time.
// Failures are thrown: StateError for misuse, FormatError for an id that is not a number,
// CameraError (code, description) for anything the camera itself refuses.
class CameraService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CameraService() override = default;

    static constexpr auto notInitializedMessage = "Camera is not initialized.";
    static constexpr auto deviceUnavailableMessage = "Camera device is no longer available.";

    // Replaces the remembered list; ids are positions in it.
    [[nodiscard]] virtual QCoro::Task<std::vector<CameraDevice>> discoverDevices() = 0;
    // Closes any camera held, then opens the given one.
    [[nodiscard]] virtual QCoro::Task<> initialize(QString deviceId, CameraConfiguration configuration) = 0;
    [[nodiscard]] virtual QCoro::Task<> startVideoRecording(RecordingRequest request = {}) = 0;
    // The finished MP4 in the temporary folder (band burned in, sound joined, index at the
    // front); it belongs to the caller from now on. Also after `captureInterrupted`: what was
    // captured until then is kept.
    [[nodiscard]] virtual QCoro::Task<QString> stopVideoRecording() = 0;
    // The band's weight item for the running capture's next pictures (the scale changed); nothing
    // without a capture or a weight on its band.
    virtual void setBandWeight(const QString& itemText) { Q_UNUSED(itemText) }
    // Replaces the running capture's description (RecordingRequest::description), so a recovery
    // after a crash stores the facts as they were last; nothing without a capture.
    virtual void setCaptureDescription(const QByteArray& description) { Q_UNUSED(description) }
    // Closes the camera held, if any; safe to call again.
    [[nodiscard]] virtual QCoro::Task<> dispose() = 0;

    // The held camera object's preview (set as soon as the object exists, before it has opened),
    // or none. Owned by the service; watch `controllerChanged` or hold it in a QPointer.
    [[nodiscard]] virtual CameraPreview* controller() const = 0;
    // True from a started capture until it has been stopped.
    [[nodiscard]] virtual bool isCapturing() const = 0;

Q_SIGNALS:
    // The held camera object was replaced or released.
    void controllerChanged();
    // A running capture stopped receiving pictures or lost its encoder. Emitted at once.
    void captureInterrupted(QString reason);
    // A capture with sound runs without it (no microphone or sound server).
    void soundUnavailable(QString reason);
};

} // namespace corvanta
