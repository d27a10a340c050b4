#pragma once

#include "core/model/state_controller.h"
#include "features/library/domain/recording_storage.h"
#include "features/record/domain/recording_state.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace corvanta {

class AppLogger;
class CameraService;
class CameraSessionController;
class Clock;
class RecordingRepository;
class RecordingStorage;
class ScaleController;
class SettingsController;
class StationJournal;
class VideoOverlayService;
class WaitingClips;

// Runs the scan-to-record workflow: start on the first scan (the evidence band is burned in while
// the camera records), stop on the second (or the stop button, or the time limit), then move the
// clip into the library and register it. Never fails: every failure ends in the `error` status
// with its `RecordingFailure`.
//
// The status guards against overlapping work: a start is taken only from `ready`, `completed` or
// `error`, and a stop only from `recording`; any other call is ignored (two quick stop presses, or
// a scan and the time limit at the same moment, make one stop).
class RecordingController final : public StateController<RecordingState> {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<CameraSessionController> session;
        std::shared_ptr<CameraService> camera;
        std::shared_ptr<VideoOverlayService> overlay;
        std::shared_ptr<SettingsController> settings;
        std::shared_ptr<ScaleController> scale;
        std::shared_ptr<RecordingStorage> storage;
        std::shared_ptr<RecordingRepository> repository;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<AppLogger> logger;
        // Keeps a clip the library could not take and saves it later.
        std::shared_ptr<WaitingClips> waiting;
        // Called once a row was added (the library's list reloads).
        std::function<void()> recordingsChanged;
        std::shared_ptr<StationJournal> journal; // may be null
    };

    explicit RecordingController(Collaborators collaborators, QObject* parent = nullptr);
    ~RecordingController() override;

    [[nodiscard]] QCoro::Task<> startRecording(bool isReturnedProduct, QString orderNumber, QString trackingNumber);
    [[nodiscard]] QCoro::Task<> stopRecording();
    // Before the program closes: waits for a start, stop or save under way, then stops and saves
    // a running recording. Returns once nothing is left to save.
    [[nodiscard]] QCoro::Task<> finish();
    // A clip is starting, being made, stopped or saved.
    [[nodiscard]] bool isBusy() const;
    void setReturnedProduct(bool value);
    // Tells the operator what happened to a scan or step (`RecordingState::info`).
    void showInfo(const QString& text);
    // A different code (`scanned`) was scanned during a recording; the recording goes on.
    void reportTrackingMismatch(const QString& scanned = {});

    static constexpr auto soundUnavailableNotice = "ไม่พบไมโครโฟนหรือระบบเสียง วิดีโอจะไม่มีเสียง";

    // Cancels the automatic stop (container disposal); no timer is armed afterwards.
    void dispose();

    // When capture was confirmed started; kept after a failed stop, cleared after a save.
    [[nodiscard]] std::optional<QDateTime> startedAt() const { return m_startedAt; }

private:
    void watchCamera(CameraService* camera);
    // While a clip records, the band's weight follows the scale.
    void followScale();
    // Gives the running capture's description the weight of this moment, when it changed.
    void describeWeightSoFar();
    void scheduleAutomaticStop();
    // Publishes the newest saved clip of `trackingNumber` when there is one and start number
    // `start` is still the one under way.
    [[nodiscard]] QCoro::Task<> lookForEarlierClip(QString trackingNumber, quint64 start);
    void logFailure(const QString& what, const std::exception_ptr& error);

    Collaborators m_with;
    std::optional<QDateTime> m_startedAt;
    // The camera that films the running clip (another may be chosen meanwhile).
    std::optional<QString> m_filmingCameraId;
    std::optional<QString> m_filmingCameraName;
    // The running capture's description as last written beside it.
    std::optional<RecordingStorage::FinalizeRequest> m_described;
    QTimer m_autoStopTimer; // one-shot, precise: a coarse timer may fire up to 5 % early
    bool m_disposed = false;
    bool m_interrupted = false;
    bool m_stopIsAutomatic = false; // the time limit asked for the stop under way
    quint64 m_starts = 0;           // recordings started, so a late answer finds its own
    QPointer<CameraService> m_watched;
};

} // namespace corvanta
