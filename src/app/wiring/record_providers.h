#pragma once

#include "core/container/service_container.h"

namespace corvanta {

class CameraService;
class CameraSessionController;
class CameraPreviewController;
class VideoOverlayService;
class RecordingController;
class ScanDesk;
class WaitingClips;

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

// Clips not in the library yet (left by an earlier run, or refused by a full or missing library):
// kept in the program's own capture folder and saved again until the library takes them.
extern const Provider<WaitingClips> waitingClipsProvider;

// Start-up work, before anyone signs in: saves into the library what an earlier run left in the
// capture folder (captures it ended in the middle of, clips whose save did not end), in the
// background.
void startCaptureRecovery(ServiceContainer& container);

} // namespace corvanta
