#pragma once

#include "core/records/state_controller.h"
#include "features/record/domain/recording_state.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace corvanta {

class CameraService;
class ServiceContainer;

// Runs the scan-to-record workflow: start on the first scan, stop on the second (or the stop
// button, or the time limit), then burn the evidence band, move the clip into the library and
// register it. Collaborators are read from the container at the moment of use. Never fails:
// every failure ends in the `error` status with its `RecordingFailure`.
//
// The status guards against overlapping work: a start is taken only from `ready`, `completed` or
// `error`, and a stop only from `recording`; any other call is ignored (two quick stop presses, or
// a scan and the time limit at the same moment, make one stop).
class RecordingController final : public StateController<RecordingState> {
    Q_OBJECT
public:
    explicit RecordingController(ServiceContainer& container, QObject* parent = nullptr);
    ~RecordingController() override;

    [[nodiscard]] QCoro::Task<> startRecording(bool isReturnedProduct, QString orderNumber, QString trackingNumber);
    [[nodiscard]] QCoro::Task<> stopRecording();
    void setReturnedProduct(bool value);
    // A different code (`scanned`) was scanned during a recording; the recording goes on.
    void reportTrackingMismatch(const QString& scanned = {});

    // Saves into the library, marked as recovered, the captures an earlier run left in
    // `temporaryFolder` when it ended mid-recording; returns how many were saved.
    [[nodiscard]] QCoro::Task<int> recoverLeftoverCaptures(QString temporaryFolder,
                                                           QString ffmpegProgram = QStringLiteral("ffmpeg"));

    static constexpr auto soundUnavailableNotice = "ไม่พบไมโครโฟนหรือระบบเสียง วิดีโอจะไม่มีเสียง";

    // Cancels the automatic stop (container disposal); no timer is armed afterwards.
    void dispose();

    // When capture was confirmed started; kept after a failed stop, cleared after a save.
    [[nodiscard]] std::optional<QDateTime> startedAt() const { return m_startedAt; }

private:
    void watchCamera(CameraService* camera);
    void scheduleAutomaticStop();
    void logFailure(const QString& what, const std::exception_ptr& error);

    ServiceContainer& m_container;
    std::optional<QDateTime> m_startedAt;
    QTimer m_autoStopTimer; // one-shot, precise: a coarse timer may fire up to 5 % early
    bool m_disposed = false;
    bool m_interrupted = false;
    QPointer<CameraService> m_watched;
    QDateTime m_createdAt = QDateTime::currentDateTime();
};

} // namespace corvanta
