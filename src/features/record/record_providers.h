#pragma once

#include "core/container/service_container.h"

class QWidget;

namespace corvanta {

class CameraService;
class CameraSessionController;
class CameraPreviewController;
class VideoOverlayService;
class RecordingController;

// Camera: the service (platform or simulated, by the installation configuration; closed when the
// entry is disposed), the session deciding which camera is open, and the preview the panels show.
extern const Provider<CameraService> cameraServiceProvider;
extern const Provider<CameraSessionController> cameraSessionControllerProvider;
extern const Provider<CameraPreviewController> cameraPreviewControllerProvider;

// Recording workflow: the evidence overlay (running burns are stopped when the entry is disposed)
// and the controller that starts, stops and saves recordings.
extern const Provider<VideoOverlayService> videoOverlayServiceProvider;
extern const Provider<RecordingController> recordingControllerProvider;

// A page this feature makes for another feature's screen, which may not include its widgets.
struct FeaturePage {
    QWidget* (*create)(ServiceContainer& container, QWidget* parent);
};
// The camera and recording page of the settings screen: it previews the camera session.
extern const Provider<FeaturePage> cameraSettingsPageProvider;

} // namespace corvanta
