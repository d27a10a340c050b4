#include "features/record/domain/recording_controller.h"

#include "core/async/clock.h"
#include "core/async/fire_and_forget.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "features/record/capture/captured_media.h"
#include "features/library/domain/recording_storage.h"
#include "features/record/data/capture_recovery.h"
#include "features/record/data/mp4_inspection.h"
#include "features/record/data/video_overlay_service.h"
#include "features/record/domain/camera_service.h"
#include "features/record/domain/evidence_band_request.h"
#include "features/record/domain/tracking_number_validator.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/record/domain/waiting_clips.h"
#include "features/library/domain/recording_journal.h"
#include "features/library/domain/recording_repository.h"
#include "features/scale/domain/scale_controller.h"
#include "features/settings/domain/settings_controller.h"

#include <QCoroSignal>
#include <QPointer>

#include <chrono>

namespace corvanta {

namespace {

bool acceptsStart(RecordingStatus status) {
    return status == RecordingStatus::ready || status == RecordingStatus::completed || status == RecordingStatus::error;
}

// Closes the camera after a failed start or stop. A failure to close is only logged: the state
// must show the failure that ended the recording, not the one of cleaning up after it.
QCoro::Task<> suspendAfterFailure(std::shared_ptr<CameraSessionController> session, std::shared_ptr<AppLogger> logger) {
    if (!session) co_return;
    try {
        co_await session->suspend();
    } catch (...) {
        if (logger) logger->warning(QStringLiteral("Camera could not be closed: ") + errorText(std::current_exception()));
    }
}

// The weight a clip is stored with: `reading`, or none.
void setWeightFacts(RecordingStorage::FinalizeRequest& request, const std::optional<ScaleReading>& reading) {
    request.weightValue = reading ? std::optional<double>(reading->weight) : std::nullopt;
    request.weightUnit = reading ? std::optional<QString>(nameText(reading->unit)) : std::nullopt;
    request.weightMeasuredAt = reading ? std::optional<QDateTime>(reading->measuredAt) : std::nullopt;
    request.weightSimulated = reading && reading->simulated;
}

// Everything the library needs of a recording but its file and end time.
RecordingStorage::FinalizeRequest describeRecording(const AppSettings& settings, const RecordingState& current,
                                                    const CameraSessionController& session,
                                                    const std::optional<ScaleReading>& reading, const QDateTime& startedAt) {
    RecordingStorage::FinalizeRequest request;
    if (const auto& sessionValue = session.state().value()) {
        if (const auto* device = sessionValue->selectedDevice()) {
            request.cameraId = device->id;
            request.cameraName = device->name;
        }
    }
    request.trackingNumber = current.trackingNumber.value_or(QString());
    request.orderNumber = current.orderNumber;
    request.isReturnedProduct = current.isReturnedProduct;
    request.startedAt = startedAt;
    request.storageFolder = settings.storageFolder;
    request.stationName = settings.stationName;
    if (const auto size = nominalFrameSize(settings.cameraResolution)) {
        request.resolutionWidth = size->width;
        request.resolutionHeight = size->height;
    }
    request.fps = settings.cameraFps;
    request.audioEnabled = settings.recordAudio;
    setWeightFacts(request, reading);
    return request;
}

} // namespace

RecordingController::RecordingController(Collaborators collaborators, QObject* parent)
    : StateController(RecordingState{}, parent), m_with(std::move(collaborators)) {
    m_autoStopTimer.setSingleShot(true);
    m_autoStopTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_autoStopTimer, &QTimer::timeout, this, [this] {
        if (state().status != RecordingStatus::recording) return;
        m_stopIsAutomatic = true;
        fireAndForget(stopRecording());
    });
    followScale();
}

RecordingController::~RecordingController() = default;

void RecordingController::followScale() {
    if (!m_with.scale) return;
    connect(m_with.scale.get(), &ControllerBase::changed, this, [this] {
        if (m_disposed || state().status != RecordingStatus::recording || !m_with.camera) return;
        m_with.camera->setBandWeight(bandLiveWeightItemText(m_with.settings->state(), m_with.scale->state()));
        describeWeightSoFar();
    });
}

void RecordingController::describeWeightSoFar() {
    if (!m_described) return;
    // A clip recovered after a crash is stored with the last weight seen, as a stopped one is with
    // the reading at the stop. Rewritten only when the weight itself changes, not at every reading.
    auto next = *m_described;
    setWeightFacts(next, m_with.scale->state().reading);
    if (next.weightValue == m_described->weightValue && next.weightUnit == m_described->weightUnit &&
        next.weightSimulated == m_described->weightSimulated)
        return;
    m_described = next;
    m_with.camera->setCaptureDescription(describeCapture(next));
}

void RecordingController::dispose() {
    m_disposed = true;
    m_autoStopTimer.stop();
}

void RecordingController::logFailure(const QString& what, const std::exception_ptr& error) {
    QString text = errorText(error);
    try {
        std::rethrow_exception(error);
    } catch (const CameraError& cameraError) {
        text = cameraError.code() + QStringLiteral(": ") + cameraError.description();
    } catch (...) {
    }
    m_with.logger->error(what + QStringLiteral(": ") + text);
}

void RecordingController::setReturnedProduct(bool value) { publish(state().copyWith({.isReturnedProduct = value})); }

bool RecordingController::isBusy() const { return !acceptsStart(state().status); }

QCoro::Task<> RecordingController::finish() {
    QPointer<RecordingController> self(this);
    while (self && !m_disposed && isBusy()) {
        if (state().status == RecordingStatus::recording) {
            co_await stopRecording();
        } else {
            co_await qCoro(this, &ControllerBase::changed);
        }
    }
}

void RecordingController::showInfo(const QString& text) { publish(state().copyWith({.info = text})); }

void RecordingController::reportTrackingMismatch(const QString& scanned) {
    const QString code = scanned.trimmed();
    publish(state().copyWith({.failure = RecordingFailure::trackingNumberMismatch,
                              .rejectedCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code)}));
}

QCoro::Task<> RecordingController::startRecording(bool isReturnedProduct, QString orderNumber, QString trackingNumber) {
    if (!acceptsStart(state().status)) co_return;
    // The clip covers scan to scan: its clock starts now, however long the camera takes to open.
    const qint64 scanNs = captureClockNs();

    const auto normalized = trackingNumberValidator.normalize(trackingNumber);
    if (!normalized) {
        const QString code = trackingNumber.trimmed();
        publish(state().copyWith({.status = RecordingStatus::error,
                                  .failure = RecordingFailure::invalidTrackingNumber,
                                  .rejectedCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code)}));
        co_return;
    }
    publish(state().copyWith({.status = RecordingStatus::starting,
                              .trackingNumber = *normalized,
                              .orderNumber = orderNumber.trimmed(),
                              .isReturnedProduct = isReturnedProduct,
                              .stoppedAutomatically = false,
                              .clearInfo = true,
                              .clearEarlierClip = true,
                              .clearFailure = true}));

    QPointer<RecordingController> self(this);
    // Kept alive across the awaits, whatever happens to this controller meanwhile.
    const std::shared_ptr<CameraSessionController> session = m_with.session;
    const std::shared_ptr<AppLogger> logger = m_with.logger;
    std::exception_ptr failure;
    try {
        // Everything needed once capture runs is fixed first: after the capture has started,
        // nothing may fail before the recording is published (a running capture is never closed).
        const AppSettings settings = m_with.settings->state();
        auto camera = m_with.camera;
        auto overlay = m_with.overlay;
        const QDateTime scanAt = m_with.clock->now();
        watchCamera(camera.get());

        co_await session->activate();
        if (!self) co_return;
        // The band is burned while recording: everything it shows is fixed now but the weight,
        // which starts with the reading at the start scan and follows the scale from here on.
        const std::optional<ScaleReading> reading = m_with.scale->state().reading;
        RecordingRequest request;
        request.originNs = scanNs;
        request.band = evidenceBandRequest(settings, state().trackingNumber.value_or(QString()), state().orderNumber,
                                           reading, scanAt, state().isReturnedProduct);
        request.fontFile = overlay->fontFile();
        request.logoPath = co_await overlay->resolveLogoPath();
        if (!self) co_return;
        const auto described = describeRecording(settings, state(), *session, reading, scanAt);
        m_filmingCameraId = described.cameraId;
        m_filmingCameraName = described.cameraName;
        m_described = described;
        request.description = describeCapture(described);
        m_interrupted = false;
        co_await camera->startVideoRecording(std::move(request));
        if (!self) co_return;
        // The recording starts where its clip does: at the scan.
        m_startedAt = scanAt;
        scheduleAutomaticStop();
        publish(state().copyWith({.status = RecordingStatus::recording}));
        // The scale may have moved while the camera opened, or lost its connection.
        camera->setBandWeight(bandLiveWeightItemText(settings, m_with.scale->state()));
        describeWeightSoFar();
        // Only now: the lookup must not delay the capture, and its answer is a notice, no reason
        // to refuse the start (a parcel is packed again when it was opened or repacked).
        fireAndForget(lookForEarlierClip(*normalized, ++m_starts), logger.get());
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    if (!self) co_return;
    logFailure(QStringLiteral("Recording could not be started"), failure);
    co_await suspendAfterFailure(session, logger);
    if (!self) co_return;
    publish(state().copyWith({.status = RecordingStatus::error, .failure = RecordingFailure::encoderError}));
}

QCoro::Task<> RecordingController::lookForEarlierClip(QString trackingNumber, quint64 start) {
    QPointer<RecordingController> self(this);
    const auto repository = m_with.repository;
    const auto logger = m_with.logger;
    std::optional<Recording> earlier;
    try {
        auto lookup = repository->getLatestByTrackingNumber(trackingNumber);
        earlier = co_await std::move(lookup);
    } catch (...) {
        // Only the notice is lost; the recording goes on.
        logger->warning(QStringLiteral("Earlier clips of %1 could not be looked up: %2")
                            .arg(trackingNumber, errorText(std::current_exception())));
        co_return;
    }
    if (!self || !earlier || start != m_starts) co_return;
    // Still this parcel's clip: while it records, stops or is saved (a saved one starts afresh).
    const auto status = state().status;
    if (status != RecordingStatus::recording && status != RecordingStatus::stopping &&
        status != RecordingStatus::saving)
        co_return;
    publish(state().copyWith({.earlierClip = EarlierClip{earlier->finishedAt, earlier->stationName}}));
}

void RecordingController::watchCamera(CameraService* camera) {
    if (m_watched == camera) return;
    if (m_watched) disconnect(m_watched, nullptr, this, nullptr);
    m_watched = camera;
    // A capture that lost its picture or encoder is stopped at once and what it has is saved;
    // the page then shows the failure with the saved clip.
    connect(camera, &CameraService::captureInterrupted, this, [this](const QString& reason) {
        // Disposal closes the camera under a running capture: that is no interruption to show.
        if (m_disposed || state().status != RecordingStatus::recording) return;
        m_with.logger->error(QStringLiteral("Recording interrupted: ") + reason);
        m_interrupted = true;
        fireAndForget(stopRecording());
    });
    // Said once, on the page, for as long as the program runs: not a failure of each parcel.
    connect(camera, &CameraService::soundUnavailable, this, [this](const QString&) {
        const QString notice = QString::fromUtf8(soundUnavailableNotice);
        if (state().notice != notice) publish(state().copyWith({.notice = notice}));
    });
}

void RecordingController::scheduleAutomaticStop() {
    m_autoStopTimer.stop();
    if (m_disposed) return;
    const int seconds = m_with.settings->state().maximumRecordingSeconds;
    if (seconds <= 0) return; // no limit
    m_autoStopTimer.start(std::chrono::seconds(seconds));
}

QCoro::Task<> RecordingController::stopRecording() {
    // Only a running recording stops; a second stop while one is under way is ignored.
    if (m_disposed || state().status != RecordingStatus::recording) co_return;
    m_autoStopTimer.stop();
    const bool automatic = std::exchange(m_stopIsAutomatic, false);
    std::optional<QString> info;
    if (automatic) {
        info = QStringLiteral("ครบเวลาบันทึกสูงสุด %1 วินาทีแล้ว จึงหยุดบันทึกพัสดุ %2 อัตโนมัติและบันทึกคลิปไว้")
                   .arg(m_with.settings->state().maximumRecordingSeconds)
                   .arg(state().trackingNumber.value_or(QString()));
    }
    publish(state().copyWith({.status = RecordingStatus::stopping, .info = info, .stoppedAutomatically = automatic}));

    QPointer<RecordingController> self(this);
    const std::shared_ptr<CameraSessionController> session = m_with.session;
    const std::shared_ptr<AppLogger> logger = m_with.logger;
    std::optional<Recording> recording;
    std::optional<RecordingStorage::FinalizeRequest> toSave;
    std::exception_ptr failure;
    try {
        auto camera = m_with.camera;

        // The clip ends at the stop: its end time is now, not when the encoder has caught up.
        const QDateTime finishedAt = m_with.clock->now();
        // The weight stored is the reading at the stop, and the clip's last pictures show it.
        const ScaleState scaleAtStop = m_with.scale->state();
        camera->setBandWeight(bandLiveWeightItemText(m_with.settings->state(), scaleAtStop));
        m_described.reset();
        const QString capturedPath = co_await camera->stopVideoRecording();
        if (!self) co_return;
        // The camera is released before any processing.
        co_await session->suspend();
        if (!self) co_return;
        publish(state().copyWith({.status = RecordingStatus::saving}));

        const AppSettings settings = m_with.settings->state();
        const std::optional<ScaleReading> reading = scaleAtStop.reading;
        const RecordingState current = state();
        if (!current.trackingNumber) throw StateError(QStringLiteral("The recording has no tracking number."));
        const QDateTime startedAt = m_startedAt.value_or(finishedAt);

        RecordingStorage::FinalizeRequest finalizeRequest = describeRecording(settings, current, *session, reading, startedAt);
        finalizeRequest.cameraId = m_filmingCameraId;
        finalizeRequest.cameraName = m_filmingCameraName;
        // Said by the clip itself: a desk without a microphone records no sound, whatever was asked.
        if (finalizeRequest.audioEnabled) {
            auto sound = holdsSound(capturedPath);
            finalizeRequest.audioEnabled = co_await std::move(sound);
            if (!self) co_return;
        }
        finalizeRequest.tempVideoPath = capturedPath;
        finalizeRequest.finishedAt = finishedAt;
        toSave = finalizeRequest;
        auto storage = m_with.storage;
        recording = co_await storage->finalize(std::move(finalizeRequest));
        if (!self) co_return;
        if (m_with.journal) m_with.journal->record(JournalKind::clipSaved, journalDetailsOf(*recording));
        // In the library: what described it beside the capture has done its work.
        co_await settleClip(capturedPath);
        if (!self) co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        if (!self) co_return;
        logFailure(QStringLiteral("Recording could not be saved"), failure);
        // A finished clip the library could not take is kept, and saved when the library can.
        bool waits = false;
        if (toSave && !recording && m_with.waiting) {
            const std::shared_ptr<WaitingClips> waiting = m_with.waiting;
            try {
                co_await waiting->keep(*toSave);
                waits = true;
            } catch (...) {
                if (self) logFailure(QStringLiteral("The clip could not be kept for a later save"), std::current_exception());
            }
            if (!self) co_return;
        }
        co_await suspendAfterFailure(session, logger);
        if (!self) co_return;
        if (waits) m_startedAt.reset();
        // The tracking number stays; the start time is replaced at the next start.
        publish(state().copyWith({.status = RecordingStatus::error,
                                  .failure = waits ? RecordingFailure::saveWaiting : RecordingFailure::fileWriteError}));
        co_return;
    }

    try {
        auto repository = m_with.repository;
        co_await repository->insert(*recording);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        // The clip and its metadata stay in the library, unregistered; the operator sees where.
        logFailure(QStringLiteral("Recording was saved but could not be registered"), failure);
        publish(state().copyWith({.status = RecordingStatus::error,
                                  .outputPath = recording->localPath,
                                  .failure = RecordingFailure::databaseError}));
        co_return;
    }

    if (m_with.recordingsChanged) m_with.recordingsChanged();
    m_startedAt.reset();
    RecordingState completed;
    completed.status = RecordingStatus::completed;
    completed.outputPath = recording->localPath;
    completed.notice = state().notice;
    completed.info = state().info;
    completed.stoppedAutomatically = state().stoppedAutomatically;
    if (std::exchange(m_interrupted, false)) {
        // Saved, but cut short: the operator must see that this parcel's clip is incomplete.
        completed.status = RecordingStatus::error;
        completed.failure = RecordingFailure::encoderError;
    }
    publish(completed);
}

} // namespace corvanta
