#pragma once

#include "core/container/service_container.h"

namespace corvanta {

class CameraService;
class CameraSessionController;
class CameraPreviewController;
class VideoOverlayService;
class RecordingController;
class ScanDesk;

// Camera: the service (platform or simulated, by the installation configuration; closed when the
// entry is disposed), the session deciding which camera is open, and the preview the panels show.
extern const Provider<CameraService> cameraServiceProvider;
extern const Provider<CameraSessionController> cameraSessionControllerProvider;
extern const Provider<CameraPreviewController> cameraPreviewControllerProvider;

// Recording workflow: the evidence band's filters, font and logo, and the controller that starts,
// stops and saves recordings.
extern const Provider<VideoOverlayService> videoOverlayServiceProvider;
extern const Provider<RecordingController> recordingControllerProvider;
extern const Provider<ScanDesk> scanDeskProvider;

// Start-up work: saves into the library the captures an earlier run left behind when it ended
// mid-recording, in the background.
void startCaptureRecovery(ServiceContainer& container);

} // namespace corvanta
