/*
 * Registers the record feature's entries in the service container. Each factory builds its object
 * from other providers' values. Where the object must be closed or cancelled, the factory
 * registers a dispose hook that captures only a weak_ptr, so the hook does nothing once the object
 * is already gone. Creating the recording controller also attaches its audible cues and starts
 * recovering leftover captures in the background.
 */
#include "features/record/record_providers.h"

#include "core/async/fire_and_forget.h"
#include "core/container/core_providers.h"
#include "core/container/route_leave_hooks.h"
#include "core/platform/app_folders.h"
#include "core/platform/installation_config.h"
#include "features/record/data/platform_camera_service.h"
#include "features/record/data/simulated_camera_service.h"
#include "features/record/data/video_overlay_service.h"
#include "features/record/presentation/camera_preview_controller.h"
#include "features/record/presentation/camera_session_controller.h"
#include "features/record/presentation/camera_settings_tab.h"
#include "features/record/presentation/recording_controller.h"
#include "features/record/presentation/recording_cues.h"
#include "features/settings/domain/settings_controller.h"
#include "features/settings/settings_providers.h"

namespace corvanta {

namespace {

// The shared_ptr is taken by value, so the coroutine frame keeps the service alive across the
// co_await. A null service finishes at once.
QCoro::Task<> disposeCameraService(std::shared_ptr<CameraService> service) {
    if (!service) co_return;
    auto closing = service->dispose();
    co_await std::move(closing);
}

// The controller is held by value for the whole recovery; the recovery's result is discarded.
QCoro::Task<> recoverLeftovers(std::shared_ptr<RecordingController> controller, QString folder) {
    auto recovering = controller->recoverLeftoverCaptures(std::move(folder));
    (void)co_await std::move(recovering);
}

} // namespace

const Provider<CameraService> cameraServiceProvider{"cameraServiceProvider", [](ServiceContainer& c) {
    const auto& config = c.read(installationConfigProvider);
    const auto& folders = c.read(appFoldersProvider);
    std::shared_ptr<CameraService> service;
    // The installation configuration alone chooses between the simulated and the platform camera.
    if (config.usesSimulatedCamera()) {
        service = std::make_shared<SimulatedCameraService>(SimulatedCameraService::optionsFrom(config, folders),
                                                           c.readShared(appLoggerProvider));
    } else {
        PlatformCameraService::Options options;
        options.temporaryFolder = folders.temporary;
        service = std::make_shared<PlatformCameraService>(options, c.readShared(appLoggerProvider));
    }
    // The dispose hook holds a weak_ptr; if the service is already released when the hook runs,
    // lock yields null and disposeCameraService returns at once.
    std::weak_ptr<CameraService> weak = service;
    c.onDispose(cameraServiceProvider, [weak]() { return disposeCameraService(weak.lock()); });
    return service;
}};

const Provider<CameraSessionController> cameraSessionControllerProvider{
    "cameraSessionControllerProvider", [](ServiceContainer& c) {
        auto session = std::make_shared<CameraSessionController>(c.readShared(cameraServiceProvider),
                                                                 c.readShared(settingsControllerProvider),
                                                                 c.readShared(appLoggerProvider));
        // The settings page previews the camera; leaving it hands the camera back to the record page.
        std::weak_ptr<CameraSessionController> weak = session;
        c.read(routeLeaveHooksProvider)
            .set(&cameraSessionControllerProvider, QStringLiteral("/settings"), [weak]() -> QCoro::Task<> {
                if (auto alive = weak.lock()) {
                    auto suspend = alive->suspend();
                    co_await std::move(suspend);
                }
            });
        return session;
    }};

const Provider<CameraPreviewController> cameraPreviewControllerProvider{
    "cameraPreviewControllerProvider",
    [](ServiceContainer& c) { return std::make_shared<CameraPreviewController>(c); }};

const Provider<FeaturePage> cameraSettingsPageProvider{"cameraSettingsPageProvider", [](ServiceContainer&) {
    return std::make_shared<FeaturePage>(FeaturePage{[](ServiceContainer& c, QWidget* parent) -> QWidget* {
        return new CameraSettingsTab(c, parent);
    }});
}};

const Provider<VideoOverlayService> videoOverlayServiceProvider{
    "videoOverlayServiceProvider", [](ServiceContainer& c) {
        VideoOverlayService::Options options;
        const auto& fontFile = c.read(installationConfigProvider).overlayFontFile;
        // An empty configured font file falls back to the installation default.
        options.fontFile = fontFile.isEmpty() ? InstallationConfig::defaultOverlayFontFile() : fontFile;
        options.programFolder = c.read(appFoldersProvider).programFolder;
        auto service = std::make_shared<VideoOverlayService>(std::move(options));
        std::weak_ptr<VideoOverlayService> weak = service;
        c.onDispose(videoOverlayServiceProvider, [weak]() -> QCoro::Task<> {
            // Disposing only cancels running burns, and only if the service still exists.
            if (auto alive = weak.lock()) alive->cancel();
            co_return;
        });
        return service;
    }};

const Provider<RecordingController> recordingControllerProvider{
    "recordingControllerProvider", [](ServiceContainer& c) {
        auto controller = std::make_shared<RecordingController>(c);
        // Operators watch the parcel, not the screen: each step is heard, unless switched off.
        new RecordingCues(
            *controller, [raw = controller.get()] { return raw->state(); },
            [&c] { return c.read(settingsControllerProvider).state().playSounds; }, std::make_shared<ToneCuePlayer>(),
            controller.get());
        // Captures an earlier run left behind go into the library before anything else is recorded.
        fireAndForget(recoverLeftovers(controller, c.read(appFoldersProvider).temporary),
                      c.readShared(appLoggerProvider).get());
        std::weak_ptr<RecordingController> weak = controller;
        c.onDispose(recordingControllerProvider, [weak]() -> QCoro::Task<> {
            // Disposing the controller is skipped if it has already been released.
            if (auto alive = weak.lock()) alive->dispose();
            co_return;
        });
        return controller;
    }};

} // namespace corvanta
