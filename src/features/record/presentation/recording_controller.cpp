#include "features/record/presentation/recording_controller.h"

#include "core/async/clock.h"
#include "core/async/fire_and_forget.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "core/platform/capture/captured_media.h"
#include "core/container/core_providers.h"
#include "features/record/record_providers.h"
#include "features/recordings/recordings_providers.h"
#include "features/scale/scale_providers.h"
#include "features/settings/settings_providers.h"
#include "features/recordings/domain/recording_storage.h"
#include "features/record/data/capture_recovery.h"
#include "features/record/data/video_overlay_service.h"
#include "features/record/domain/camera_service.h"
#include "features/record/domain/evidence_band_request.h"
#include "features/record/domain/tracking_number_validator.h"
#include "features/record/presentation/camera_session_controller.h"
#include "features/recordings/domain/recent_recordings.h"
#include "features/recordings/domain/recording_repository.h"
#include "features/scale/domain/scale_controller.h"
#include "features/settings/domain/settings_controller.h"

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
    if (reading) {
        request.weightValue = reading->weight;
        request.weightUnit = nameText(reading->unit);
        request.weightMeasuredAt = reading->measuredAt;
        request.weightSimulated = reading->simulated;
    }
    return request;
}

} // namespace

RecordingController::RecordingController(ServiceContainer& container, QObject* parent)
    : StateController(RecordingState{}, parent), m_container(container) {
    m_autoStopTimer.setSingleShot(true);
    m_autoStopTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_autoStopTimer, &QTimer::timeout, this, [this] {
        if (state().status == RecordingStatus::recording) fireAndForget(stopRecording());
    });
}

RecordingController::~RecordingController() = default;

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
    try {
        m_container.read(appLoggerProvider).error(what + QStringLiteral(": ") + text);
    } catch (const std::exception&) {
        // No logger (the container is going away): the state still carries the failure.
    }
}

void RecordingController::setReturnedProduct(bool value) { publish(state().copyWith({.isReturnedProduct = value})); }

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
                              .clearFailure = true}));

    QPointer<RecordingController> self(this);
    std::shared_ptr<CameraSessionController> session;
    std::shared_ptr<AppLogger> logger;
    std::exception_ptr failure;
    try {
        logger = m_container.readShared(appLoggerProvider);
        // Everything needed once capture runs is obtained first: after the capture has started,
        // nothing may fail before the recording is published (a running capture is never closed).
        auto clock = m_container.readShared(clockProvider);
        const AppSettings settings = m_container.read(settingsControllerProvider).state();
        session = m_container.readShared(cameraSessionControllerProvider);
        auto camera = m_container.readShared(cameraServiceProvider);
        auto overlay = m_container.readShared(videoOverlayServiceProvider);
        const QDateTime scanAt = clock->now();
        watchCamera(camera.get());

        co_await session->activate();
        if (!self) co_return;
        // The band is burned while recording, so everything it shows is fixed now: the weight is
        // the reading at the start scan (the stored weight stays the reading at the stop).
        const std::optional<ScaleReading> reading = m_container.read(scaleControllerProvider).state().reading;
        RecordingRequest request;
        request.originNs = scanNs;
        request.band = evidenceBandRequest(settings, state().trackingNumber.value_or(QString()), state().orderNumber,
                                           reading, scanAt);
        request.fontFile = overlay->fontFile();
        request.logoPath = co_await overlay->resolveLogoPath();
        if (!self) co_return;
        request.description = describeCapture(describeRecording(settings, state(), *session, reading, scanAt));
        m_interrupted = false;
        co_await camera->startVideoRecording(std::move(request));
        if (!self) co_return;
        // The recording starts where its clip does: at the scan.
        m_startedAt = scanAt;
        scheduleAutomaticStop();
        publish(state().copyWith({.status = RecordingStatus::recording}));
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

void RecordingController::watchCamera(CameraService* camera) {
    if (m_watched == camera) return;
    if (m_watched) disconnect(m_watched, nullptr, this, nullptr);
    m_watched = camera;
    // A capture that lost its picture or encoder is stopped at once and what it has is saved;
    // the page then shows the failure with the saved clip.
    connect(camera, &CameraService::captureInterrupted, this, [this](const QString& reason) {
        // Disposal closes the camera under a running capture: that is no interruption to show.
        if (m_disposed || state().status != RecordingStatus::recording) return;
        try {
            m_container.read(appLoggerProvider).error(QStringLiteral("Recording interrupted: ") + reason);
        } catch (const std::exception&) {
        }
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
    const int seconds = m_container.read(settingsControllerProvider).state().maximumRecordingSeconds;
    if (seconds <= 0) return; // no limit
    m_autoStopTimer.start(std::chrono::seconds(seconds));
}

QCoro::Task<> RecordingController::stopRecording() {
    // Only a running recording stops; a second stop while one is under way is ignored.
    if (m_disposed || state().status != RecordingStatus::recording) co_return;
    m_autoStopTimer.stop();
    publish(state().copyWith({.status = RecordingStatus::stopping}));

    QPointer<RecordingController> self(this);
    std::shared_ptr<CameraSessionController> session;
    std::shared_ptr<AppLogger> logger;
    std::optional<Recording> recording;
    std::exception_ptr failure;
    try {
        logger = m_container.readShared(appLoggerProvider);
        session = m_container.readShared(cameraSessionControllerProvider);
        auto camera = m_container.readShared(cameraServiceProvider);
        auto clock = m_container.readShared(clockProvider);

        // The clip ends at the stop: its end time is now, not when the encoder has caught up.
        const QDateTime finishedAt = clock->now();
        const QString capturedPath = co_await camera->stopVideoRecording();
        if (!self) co_return;
        // The camera is released before any processing.
        co_await session->suspend();
        if (!self) co_return;
        publish(state().copyWith({.status = RecordingStatus::saving}));

        const AppSettings settings = m_container.read(settingsControllerProvider).state();
        const std::optional<ScaleReading> reading = m_container.read(scaleControllerProvider).state().reading;
        const RecordingState current = state();
        if (!current.trackingNumber) throw StateError(QStringLiteral("The recording has no tracking number."));
        const QDateTime startedAt = m_startedAt.value_or(finishedAt);

        RecordingStorage::FinalizeRequest finalizeRequest = describeRecording(settings, current, *session, reading, startedAt);
        finalizeRequest.tempVideoPath = capturedPath;
        finalizeRequest.finishedAt = finishedAt;
        auto storage = m_container.readShared(recordingStorageProvider);
        recording = co_await storage->finalize(std::move(finalizeRequest));
        if (!self) co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        if (!self) co_return;
        logFailure(QStringLiteral("Recording could not be saved"), failure);
        co_await suspendAfterFailure(session, logger);
        if (!self) co_return;
        // The tracking number stays; the start time is replaced at the next start.
        publish(state().copyWith({.status = RecordingStatus::error, .failure = RecordingFailure::fileWriteError}));
        co_return;
    }

    try {
        auto repository = m_container.readShared(recordingRepositoryProvider);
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

    // The library's list reloads; only a list somebody has read needs it.
    if (m_container.contains(recentRecordingsProvider)) m_container.read(recentRecordingsProvider).invalidate();
    m_startedAt.reset();
    RecordingState completed;
    completed.status = RecordingStatus::completed;
    completed.outputPath = recording->localPath;
    completed.notice = state().notice;
    if (std::exchange(m_interrupted, false)) {
        // Saved, but cut short: the operator must see that this parcel's clip is incomplete.
        completed.status = RecordingStatus::error;
        completed.failure = RecordingFailure::encoderError;
    }
    publish(completed);
}

QCoro::Task<int> RecordingController::recoverLeftoverCaptures(QString temporaryFolder, QString ffmpegProgram) {
    QPointer<RecordingController> self(this);
    auto logger = m_container.readShared(appLoggerProvider);
    QStringList problems;
    auto recovering = recoverCaptures(temporaryFolder, ffmpegProgram, m_createdAt, &problems);
    const std::vector<RecoveredCapture> recovered = co_await std::move(recovering);
    if (!self) co_return 0;
    std::shared_ptr<RecordingStorage> storage;
    std::shared_ptr<RecordingRepository> repository;
    if (!recovered.empty()) {
        storage = m_container.readShared(recordingStorageProvider);
        repository = m_container.readShared(recordingRepositoryProvider);
    }
    for (const auto& problem : problems) logger->error(QStringLiteral("A capture left behind could not be recovered: ") + problem);
    int saved = 0;
    for (const auto& capture : recovered) {
        try {
            const Recording recording = co_await storage->finalize(capture.request);
            co_await repository->insert(recording);
            co_await discardCapture(capture.capturePath);
            logger->warning(QStringLiteral("A recording interrupted by the program's end was recovered: %1")
                                .arg(recording.localPath));
            ++saved;
        } catch (...) {
            logger->error(QStringLiteral("A recovered capture could not be saved (%1): %2")
                              .arg(capture.capturePath, errorText(std::current_exception())));
        }
    }
    if (saved > 0 && self && m_container.contains(recentRecordingsProvider))
        m_container.read(recentRecordingsProvider).invalidate();
    co_return saved;
}

} // namespace corvanta
