#pragma once

#include "core/records/state_controller.h"
#include "features/record/domain/camera_preview.h"

#include <QPointer>

namespace corvanta {

class ServiceContainer;

// The preview the panels should show: the camera service's current camera object, or none.
// Re-read whenever the camera session changes, the service replaces or releases its camera
// object, or the service entry itself is replaced, so a panel never holds a closed camera's
// picture. Publishes only when the object differs.
class CameraPreviewController final : public StateController<QPointer<CameraPreview>> {
    Q_OBJECT
public:
    explicit CameraPreviewController(ServiceContainer& container, QObject* parent = nullptr);

    [[nodiscard]] CameraPreview* preview() const { return state().data(); }

private:
    void watchService();
    void refresh();

    ServiceContainer& m_container;
    QMetaObject::Connection m_serviceConnection;
};

} // namespace corvanta
