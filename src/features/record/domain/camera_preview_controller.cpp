/*
 * Publishes the watched camera service's current preview object and re-reads it whenever the
 * session or the service signals a change.
 */
#include "features/record/domain/camera_preview_controller.h"

#include "features/record/domain/camera_service.h"
#include "features/record/domain/camera_session_controller.h"

namespace corvanta {

CameraPreviewController::CameraPreviewController(CameraSessionController& session, CameraService* service,
                                                 QObject* parent)
    : StateController(QPointer<CameraPreview>(), parent) {
    connect(&session, &ControllerBase::changed, this, &CameraPreviewController::refresh);
    watch(service);
}

void CameraPreviewController::watch(CameraService* service) {
    // The old service's connection is dropped first, so a replaced service can no longer trigger
    // refreshes.
    disconnect(m_serviceConnection);
    m_service = service;
    if (service)
        m_serviceConnection =
            connect(service, &CameraService::controllerChanged, this, &CameraPreviewController::refresh);
    refresh();
}

void CameraPreviewController::refresh() {
    // `m_service` is a QPointer, so a destroyed service reads as null and shows no picture.
    CameraPreview* current = m_service ? m_service->controller() : nullptr;
    // The raw pointers are compared, so the same object is never published twice.
    if (state().data() == current) return;
    publish(QPointer<CameraPreview>(current));
}

} // namespace corvanta
