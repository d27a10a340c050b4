/*
 * Wires the record page. It builds the camera service, real or simulated as the installation
 * configuration says, and the session and preview controllers over it. It adds the overlay
 * service, the recording controller that joins camera, scale, storage, repository and settings,
 * the scan desk over that controller, and the list of clips still waiting to be stored. Disposal
 * hooks close the camera and dispose the controllers and the waiting clips, each through a weak
 * pointer so the hooks keep nothing alive. startCaptureRecovery picks up captures that an earlier
 * run left behind.
 */
#include "app/wiring/record_providers.h"

#include "core/async/fire_and_forget.h"
#include "app/wiring/core_providers.h"
#include "core/container/route_leave_hooks.h"
#include "core/platform/app_folders.h"
#include "core/platform/installation_config.h"
#include "features/record/data/platform_camera_service.h"
#include "features/record/data/simulated_camera_service.h"
#include "features/record/data/video_overlay_service.h"
#include "features/record/domain/camera_preview_controller.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/record/domain/recording_controller.h"
#include "features/record/domain/scan_desk.h"
#include "features/record/presentation/recording_cues.h"
#include "features/settings/domain/settings_controller.h"
#include "app/wiring/library_providers.h"
#include "app/wiring/scale_providers.h"
#include "app/wiring/settings_providers.h"
#include "core/errors/app_error.h"
#include "features/record/domain/waiting_clips.h"


namespace corvanta {

namespace {

// Takes the service by value, so it stays alive for the whole await; a service already released
// gives a task that does nothing.
QCoro::Task<> disposeCameraService(std::shared_ptr<CameraService> service) {
    if (!service) co_return;
    auto closing = service->dispose();
    co_await std::move(closing);
}

// This coroutine holds the waiting list until recovery ends; the result of recovery is not used.
QCoro::Task<> recoverLeftovers(std::shared_ptr<WaitingClips> waiting, QDateTime before) {
    auto recovering = waiting->recoverAtStart(std::move(before));
    (void)co_await std::move(recovering);
}

} // namespace

const Provider<CameraService> cameraServiceProvider{"cameraServiceProvider", [](ServiceContainer& c) {
    const auto& config = c.read(installationConfigProvider);
    const auto& folders = c.read(appFoldersProvider);
    std::shared_ptr<CameraService> service;
    // The simulated camera takes its options from the configuration and folders; the platform
    // camera only needs the captures folder to write into.
    if (config.usesSimulatedCamera()) {
        service = std::make_shared<SimulatedCameraService>(SimulatedCameraService::optionsFrom(config, folders),
                                                           c.readShared(appLoggerProvider));
    } else {
        PlatformCameraService::Options options;
        options.captureFolder = folders.captures;
        service = std::make_shared<PlatformCameraService>(options, c.readShared(appLoggerProvider));
    }
    std::weak_ptr<CameraService> weak = service;
    // The lambda is not a coroutine itself: it locks the weak pointer at disposal and hands the
    // strong one to disposeCameraService.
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
        // The hook is keyed by this provider and the settings route; on leaving that route it
        // suspends the session if it still exists.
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
    [](ServiceContainer& c) {
        // The service is passed by address, and after a replacement the preview is pointed at the
        // new one through watch.
        auto preview = std::make_shared<CameraPreviewController>(c.read(cameraSessionControllerProvider),
                                                                 &c.read(cameraServiceProvider));
        // A replaced service entry (a retry from scratch) is followed; its old camera is not shown.
        QObject::connect(&c, &ServiceContainer::invalidated, preview.get(), [&c, raw = preview.get()](const void* key) {
            // Only the camera service entry concerns the preview.
            if (key != ServiceContainer::keyOf(cameraServiceProvider)) return;
            CameraService* service = nullptr;
            try {
                // Reading again builds the replacement; during shutdown the read throws AppError
                // and the preview is given no service.
                service = &c.read(cameraServiceProvider);
            } catch (const AppError&) {
                // Shutting down: there is no camera to show any more.
            }
            raw->watch(service);
        });
        return preview;
    }};

const Provider<VideoOverlayService> videoOverlayServiceProvider{
    "videoOverlayServiceProvider", [](ServiceContainer& c) {
        VideoOverlayService::Options options;
        const auto& fontFile = c.read(installationConfigProvider).overlayFontFile;
        // An empty configured font falls back to the installation's default overlay font file.
        options.fontFile = fontFile.isEmpty() ? InstallationConfig::defaultOverlayFontFile() : fontFile;
        options.programFolder = c.read(appFoldersProvider).programFolder;
        return std::make_shared<VideoOverlayService>(std::move(options));
    }};

const Provider<RecordingController> recordingControllerProvider{
    "recordingControllerProvider", [](ServiceContainer& c) {
        // The journal may be null. The cues made just below capture a raw controller pointer and
        // read playSounds through a lambda each time, so switching sounds off applies at once.
        auto controller = std::make_shared<RecordingController>(RecordingController::Collaborators{
            .session = c.readShared(cameraSessionControllerProvider),
            .camera = c.readShared(cameraServiceProvider),
            .overlay = c.readShared(videoOverlayServiceProvider),
            .settings = c.readShared(settingsControllerProvider),
            .scale = c.readShared(scaleControllerProvider),
            .storage = c.readShared(recordingStorageProvider),
            .repository = c.readShared(recordingRepositoryProvider),
            .clock = c.readShared(clockProvider),
            .logger = c.readShared(appLoggerProvider),
            .waiting = c.readShared(waitingClipsProvider),
            .recordingsChanged = recordingsChangedNotice(c),
            .journal = stationJournalIfSet(c),
        });
        // Operators watch the parcel, not the screen: each step is heard, unless switched off.
        new RecordingCues(
            *controller, [raw = controller.get()] { return raw->state(); },
            [settings = c.readShared(settingsControllerProvider)] { return settings->state().playSounds; },
            std::make_shared<ToneCuePlayer>(), controller.get());
        std::weak_ptr<RecordingController> weak = controller;
        c.onDispose(recordingControllerProvider, [weak]() -> QCoro::Task<> {
            // dispose is synchronous; the hook only wraps it in a task.
            if (auto alive = weak.lock()) alive->dispose();
            co_return;
        });
        return controller;
    }};

const Provider<ScanDesk> scanDeskProvider{"scanDeskProvider", [](ServiceContainer& c) {
    return std::make_shared<ScanDesk>(c.readShared(recordingControllerProvider), c.readShared(clockProvider));
}};

const Provider<WaitingClips> waitingClipsProvider{"waitingClipsProvider", [](ServiceContainer& c) {
    // Waiting clips live in the captures folder. The storage folder is read from the settings on
    // each call, so a changed folder applies without a rebuild.
    auto waiting = std::make_shared<WaitingClips>(WaitingClips::Collaborators{
        .folder = c.read(appFoldersProvider).captures,
        .storage = c.readShared(recordingStorageProvider),
        .repository = c.readShared(recordingRepositoryProvider),
        .logger = c.readShared(appLoggerProvider),
        .storageFolder = [settings = c.readShared(settingsControllerProvider)] { return settings->state().storageFolder; },
        .recordingsChanged = recordingsChangedNotice(c),
        .journal = stationJournalIfSet(c),
    });
    std::weak_ptr<WaitingClips> weak = waiting;
    c.onDispose(waitingClipsProvider, [weak]() -> QCoro::Task<> {
        if (auto alive = weak.lock()) alive->dispose();
        co_return;
    });
    return waiting;
}};

// The cutoff is the moment of this call, taken before the recovery task runs; errors from that
// task go to the logger.
void startCaptureRecovery(ServiceContainer& c) {
    // Only what is older than this start is left over; later captures belong to this run.
    fireAndForget(recoverLeftovers(c.readShared(waitingClipsProvider), QDateTime::currentDateTime()),
                  c.readShared(appLoggerProvider).get());
}

} // namespace corvanta
