#pragma once

#include "core/async/async_value.h"
#include "core/model/state_controller.h"
#include "features/record/domain/camera_device.h"

#include <QCoroTask>
#include <QFuture>
#include <QString>

#include <memory>
#include <vector>

namespace corvanta {

class AppLogger;
class CameraService;
class SettingsController;

struct CameraSessionState {
    std::vector<CameraDevice> devices; // latest discovery, never empty
    QString selectedDeviceId;
    bool isActive = false; // the selected camera is open in the camera service

    [[nodiscard]] const CameraDevice* selectedDevice() const;
    bool operator==(const CameraSessionState&) const = default;
};

// Decides which camera the station uses and when it is open. The camera stays closed unless a
// recording or the camera settings page needs it. When the chosen camera cannot be opened, every
// other camera is tried in turn and the first that opens is kept (and stored in the settings).
//
// A camera that is capturing video is never closed or replaced from here: `suspend`, and the
// reopening done by `selectDevice`, `applySettings` and `retry`, leave it running (new choices
// are used at the next opening). The recording's own stop suspends the session afterwards.
class CameraSessionController final : public StateController<AsyncValue<CameraSessionState>> {
    Q_OBJECT
public:
    static constexpr auto notFoundCode = "CameraNotFound";
    static constexpr auto notFoundDescription = "No camera was found.";

    // Starts the first discovery at once.
    CameraSessionController(std::shared_ptr<CameraService> service, std::shared_ptr<SettingsController> settings,
                            std::shared_ptr<AppLogger> logger, QObject* parent = nullptr);
    ~CameraSessionController() override;

    // Completes when the camera is open (or already was). Waits for a close under way first.
    [[nodiscard]] QCoro::Task<> activate();
    // Published inactive at once; the camera closes after the current frame has been drawn.
    // Overlapping calls share one close.
    [[nodiscard]] QCoro::Task<> suspend();
    // A fresh discovery, then `activate`.
    [[nodiscard]] QCoro::Task<> retry();
    [[nodiscard]] QCoro::Task<> selectDevice(QString deviceId);
    // Reopens an open camera with the current settings; a closed one picks them up when it opens.
    [[nodiscard]] QCoro::Task<> applySettings();

    // The discovery under way or last finished (fails when it failed).
    [[nodiscard]] QFuture<void> buildFinished() const { return m_build; }

private:
    void startBuild();
    QCoro::Task<> build(std::shared_ptr<QPromise<void>> promise);
    QCoro::Task<> activateWith(std::vector<CameraDevice> devices, QString preferredId);
    QCoro::Task<> closeAfterFrame(std::shared_ptr<QPromise<void>> promise, quint64 generation);
    [[nodiscard]] bool capturing() const;

    std::shared_ptr<CameraService> m_service;
    std::shared_ptr<SettingsController> m_settings;
    std::shared_ptr<AppLogger> m_logger;
    QFuture<void> m_build;
    QFuture<void> m_pendingSuspend; // the close under way; invalid when none
    quint64 m_suspendGeneration = 0; // which close m_pendingSuspend is
};

} // namespace corvanta
