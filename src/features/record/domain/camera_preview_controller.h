#pragma once

#include "core/model/state_controller.h"
#include "features/record/domain/camera_preview.h"

#include <QPointer>

namespace corvanta {

class CameraService;
class CameraSessionController;

// The preview the panels should show: the camera service's current camera object, or none.
// Re-read whenever the camera session changes, the service replaces or releases its camera
// object, or another service is watched, so a panel never holds a closed camera's picture.
// Publishes only when the object differs.
class CameraPreviewController final : public StateController<QPointer<CameraPreview>> {
    Q_OBJECT
public:
    CameraPreviewController(CameraSessionController& session, CameraService* service, QObject* parent = nullptr);

    [[nodiscard]] CameraPreview* preview() const { return state().data(); }

    // Follows `service` from now on (the service was replaced); none shows no picture.
    void watch(CameraService* service);

private:
    void refresh();

    QPointer<CameraService> m_service;
    QMetaObject::Connection m_serviceConnection;
};

} // namespace corvanta
