/*
 * Runs a camera's life cycle: discovery at construction, opening with fallback to other devices,
 * closing, and reopening on retry, on a device change or on a settings change. State is published
 * as loading, as data (devices, selected id, whether the camera is open), or as an error that
 * keeps the last value. Two futures coordinate overlapping calls: `m_build` lets opening wait for
 * discovery, and `m_pendingSuspend` lets a later call wait for a close in flight. Each coroutine
 * holds a QPointer to the controller and stops after an await if the controller is gone. Calls
 * that would close or reopen the camera do nothing while the service is capturing.
 */
#include "features/record/domain/camera_session_controller.h"

#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "features/record/domain/camera_configuration.h"
#include "features/record/domain/camera_service.h"
#include "features/settings/domain/settings_controller.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <algorithm>

namespace corvanta {

namespace {

using SessionValue = AsyncValue<CameraSessionState>;

bool hasDevice(const std::vector<CameraDevice>& devices, const QString& id) {
    return std::any_of(devices.begin(), devices.end(), [&](const CameraDevice& d) { return d.id == id; });
}

// A default future is invalid and counts as not running.
bool isRunning(const QFuture<void>& future) { return future.isValid() && !future.isFinished(); }

} // namespace

// Returns null when the selected id is not in the device list.
const CameraDevice* CameraSessionState::selectedDevice() const {
    for (const auto& device : devices) {
        if (device.id == selectedDeviceId) return &device;
    }
    return nullptr;
}

CameraSessionController::CameraSessionController(std::shared_ptr<CameraService> service,
                                                 std::shared_ptr<SettingsController> settings,
                                                 std::shared_ptr<AppLogger> logger, QObject* parent)
    : StateController(SessionValue::loading(), parent), m_service(std::move(service)), m_settings(std::move(settings)),
      m_logger(std::move(logger)) {
    startBuild();
}

CameraSessionController::~CameraSessionController() = default;

bool CameraSessionController::capturing() const { return m_service->isCapturing(); }

void CameraSessionController::startBuild() {
    // The promise is started before `build` runs, so `m_build` is unfinished from the start and
    // callers can wait on it. Results reach callers through the promise and the published state.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_build = promise->future();
    (void)build(std::move(promise));
}

QCoro::Task<> CameraSessionController::build(std::shared_ptr<QPromise<void>> promise) {
    QPointer<CameraSessionController> self(this);
    publish(state().toLoading());
    std::exception_ptr failure;
    try {
        auto devices = co_await m_service->discoverDevices();
        if (!self) co_return;
        // An empty discovery is reported as a camera error, not as an empty session.
        if (devices.empty()) throw CameraError(QString::fromLatin1(notFoundCode), QString::fromLatin1(notFoundDescription));
        const QString stored = m_settings->state().cameraDeviceId;
        // Example: stored id "3" with devices "0" and "1" chooses "0", and that choice is written
        // back to the settings.
        const QString chosen = hasDevice(devices, stored) ? stored : devices.front().id;
        if (chosen != stored) {
            SettingsController::CameraSettings change;
            change.cameraDeviceId = chosen;
            auto storing = m_settings->setCameraSettings(std::move(change));
            co_await std::move(storing);
            if (!self) co_return;
        }
        // Discovery never opens the camera: the session starts out inactive.
        publish(SessionValue::data(CameraSessionState{std::move(devices), chosen, false}));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!self) co_return;
        m_logger->error(failure);
        // The error keeps the previous value, and the promise carries the exception, so awaiting
        // `m_build` rethrows it.
        publish(SessionValue::error(failure, state().value()));
        promise->setException(failure);
    }
    promise->finish();
}

QCoro::Task<> CameraSessionController::activate() {
    // Opening waits for a pending close so the two do not overlap. A failed close is ignored here.
    if (isRunning(m_pendingSuspend)) {
        QFuture<void> closing = m_pendingSuspend;
        try {
            co_await closing;
        } catch (...) {
            // The close's failure belongs to whoever suspended; opening goes on.
        }
    }
    if (!state().value()) {
        QFuture<void> discovery = m_build;
        co_await discovery; // rethrows a failed discovery
        // The value can still be missing after a discovery that finished without publishing data.
        if (!state().value()) throw StateError(QStringLiteral("Camera discovery has not finished."));
    }
    // A copy, because the state changes while the opening is awaited.
    const CameraSessionState session = *state().value();
    if (session.isActive) co_return;
    auto opening = activateWith(session.devices, session.selectedDeviceId);
    co_await std::move(opening);
}

QCoro::Task<> CameraSessionController::activateWith(std::vector<CameraDevice> devices, QString preferredId) {
    QPointer<CameraSessionController> self(this);
    publish(state().toLoading());
    const AppSettings settings = m_settings->state();
    // The settings are read once, so every candidate is opened with the same configuration.
    const CameraConfiguration configuration{settings.cameraResolution, settings.cameraFps, settings.recordAudio};

    // The preferred id comes first, then the others in discovery order without repeats. Example:
    // preferred "1" with devices 0, 1, 2 gives 1, 0, 2. The preferred id is tried even if it is
    // not listed.
    std::vector<QString> candidates{preferredId};
    for (const auto& device : devices) {
        if (std::find(candidates.begin(), candidates.end(), device.id) == candidates.end())
            candidates.push_back(device.id);
    }

    std::exception_ptr lastFailure;
    std::optional<CameraSessionState> opened;
    for (const auto& candidate : candidates) {
        try {
            auto opening = m_service->initialize(candidate, configuration);
            co_await std::move(opening);
            if (!self) co_return;
            // An opened device other than the stored one becomes the new stored device.
            if (candidate != settings.cameraDeviceId) {
                SettingsController::CameraSettings change;
                change.cameraDeviceId = candidate;
                auto storing = m_settings->setCameraSettings(std::move(change));
                co_await std::move(storing);
                if (!self) co_return;
            }
            opened = CameraSessionState{devices, candidate, true};
            break;
        } catch (...) {
            lastFailure = std::current_exception();
        }
        if (!self) co_return;
        m_logger->warning(QStringLiteral("Camera %1 failed to initialize; trying the next device.").arg(candidate));
    }

    if (opened) {
        publish(SessionValue::data(std::move(*opened)));
        co_return;
    }
    // Candidates always include the preferred id, so when nothing opened, `lastFailure` holds the
    // last device's error.
    publish(SessionValue::error(lastFailure, state().value()));
    std::rethrow_exception(lastFailure);
}

QCoro::Task<> CameraSessionController::suspend() {
    // A second suspend during a close waits for that same close instead of starting another.
    if (isRunning(m_pendingSuspend)) {
        QFuture<void> closing = m_pendingSuspend;
        co_await closing;
        co_return;
    }
    const auto& current = state().value();
    if (!current || !current->isActive) co_return;
    if (capturing()) {
        // Closing now would destroy the clip being recorded; the recording's stop suspends later.
        m_logger->info(QStringLiteral("Camera kept open: a recording is in progress."));
        co_return;
    }
    // The inactive state is published before the close starts, so screens can react first.
    publish(SessionValue::data(CameraSessionState{current->devices, current->selectedDeviceId, false}));

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> closing = promise->future();
    m_pendingSuspend = closing;
    (void)closeAfterFrame(std::move(promise), ++m_suspendGeneration);
    co_await closing;
}

QCoro::Task<> CameraSessionController::closeAfterFrame(std::shared_ptr<QPromise<void>> promise, quint64 generation) {
    QPointer<CameraSessionController> self(this);
    // The service is held by its own shared pointer, so the close can finish even if the
    // controller is destroyed.
    auto service = m_service;
    try {
        // Lets the inactive state be drawn before the camera goes away under the preview.
        QTimer frame;
        frame.setSingleShot(true);
        frame.start(0);
        co_await frame;
        auto closing = service->dispose();
        co_await std::move(closing);
    } catch (...) {
        // A failed close reaches whoever awaits the future; `suspend` rethrows it.
        promise->setException(std::current_exception());
    }
    if (self && self->m_suspendGeneration == generation) self->m_pendingSuspend = QFuture<void>();
    promise->finish();
}

QCoro::Task<> CameraSessionController::retry() {
    if (capturing()) {
        m_logger->info(QStringLiteral("Camera retry skipped: a recording is in progress."));
        co_return;
    }
    // If the new discovery fails, the await rethrows and no opening is attempted.
    startBuild();
    QFuture<void> discovery = m_build;
    co_await discovery;
    auto opening = activate();
    co_await std::move(opening);
}

QCoro::Task<> CameraSessionController::selectDevice(QString deviceId) {
    QPointer<CameraSessionController> self(this);
    const auto current = state().value();
    // Nothing happens with no session yet or when the id is unchanged.
    if (!current || deviceId == current->selectedDeviceId) co_return;
    SettingsController::CameraSettings change;
    change.cameraDeviceId = deviceId;
    auto storing = m_settings->setCameraSettings(std::move(change));
    co_await std::move(storing);
    if (!self) co_return;
    // When the camera is closed or capturing, only the choice is recorded; it is opened at the
    // next activation.
    if (!current->isActive || capturing()) {
        // A running capture keeps its camera; the new choice is opened next time.
        publish(SessionValue::data(CameraSessionState{current->devices, deviceId, current->isActive}));
        co_return;
    }
    auto opening = activateWith(current->devices, deviceId);
    co_await std::move(opening);
}

QCoro::Task<> CameraSessionController::applySettings() {
    const auto current = state().value();
    // With no session (discovery failed or is unfinished), a full rediscovery and opening is done
    // instead.
    if (!current) {
        auto retrying = retry();
        co_await std::move(retrying);
        co_return;
    }
    // A closed camera picks up the new settings when it is next activated.
    if (!current->isActive) co_return;
    if (capturing()) {
        m_logger->info(QStringLiteral("Camera settings apply at the next opening: a recording is in progress."));
        co_return;
    }
    const QString stored = m_settings->state().cameraDeviceId;
    // Reopens with the stored device if it is still listed, otherwise with the current choice,
    // applying the new resolution, frame rate and sound settings.
    const QString preferred = hasDevice(current->devices, stored) ? stored : current->selectedDeviceId;
    auto opening = activateWith(current->devices, preferred);
    co_await std::move(opening);
}

} // namespace corvanta
