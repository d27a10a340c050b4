/*
 * The current camera object from the camera service is kept as a QPointer state and published only
 * when it changes. Three triggers call refresh: a change in the session controller, the service's
 * own controllerChanged signal, and the container invalidating the service entry. An invalidation
 * also moves the controllerChanged connection to the new service.
 */
#include "features/record/presentation/camera_preview_controller.h"

#include "features/record/record_providers.h"
#include "features/record/domain/camera_service.h"
#include "features/record/presentation/camera_session_controller.h"

namespace corvanta {

CameraPreviewController::CameraPreviewController(ServiceContainer& container, QObject* parent)
    : StateController(QPointer<CameraPreview>(), parent), m_container(container) {
    connect(&m_container.read(cameraSessionControllerProvider), &ControllerBase::changed, this,
            &CameraPreviewController::refresh);
    // Only an invalidation of the camera service's key matters; other entries are ignored.
    connect(&m_container, &ServiceContainer::invalidated, this, [this](const void* key) {
        if (key == ServiceContainer::keyOf(cameraServiceProvider)) watchService();
    });
    watchService();
}

void CameraPreviewController::watchService() {
    // The old service is disconnected first, so a replaced service can no longer call refresh.
    disconnect(m_serviceConnection);
    try {
        m_serviceConnection = connect(&m_container.read(cameraServiceProvider), &CameraService::controllerChanged,
                                      this, &CameraPreviewController::refresh);
    } catch (const AppError&) {
        // The container is shutting down: there is no camera to show any more.
    }
    refresh();
}

void CameraPreviewController::refresh() {
    CameraPreview* current = nullptr;
    // Checking contains before read means a released service gives null instead of throwing.
    // Because the state is a QPointer, a camera object that has been destroyed compares as null,
    // so no second publish happens.
    if (m_container.contains(cameraServiceProvider)) current = m_container.read(cameraServiceProvider).controller();
    if (state().data() == current) return;
    publish(QPointer<CameraPreview>(current));
}

} // namespace corvanta
