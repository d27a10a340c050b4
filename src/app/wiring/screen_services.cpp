/*
 * Assembles the service bundle each screen is built over by reading providers from the container.
 * The bundles are built when a page is built, so the entries read here are read then rather than
 * at program start. Fields that take `read` hold a reference to the container's entry, and those
 * taking `readShared` share ownership of it. The settings pages defer even that by giving each
 * page a factory.
 */
#include "app/wiring/screen_services.h"

#include "app/wiring/auth_providers.h"
#include "app/wiring/compression_providers.h"
#include "app/wiring/core_providers.h"
#include "app/wiring/record_providers.h"
#include "app/wiring/library_providers.h"
#include "app/wiring/scale_providers.h"
#include "app/wiring/settings_providers.h"
#include "app/wiring/sync_providers.h"
#include "app/wiring/updates_providers.h"
#include "features/record/domain/waiting_clips.h"
#include "core/async/clock.h"
#include "core/container/service_container.h"
#include "core/logging/app_logger.h"
#include "core/platform/desktop_shell.h"
#include "core/platform/media_permission_service.h"
#include "features/auth/domain/auth_controller.h"
#include "features/compression/domain/compression_controller.h"
#include "features/compression/presentation/compression_settings_tab.h"
#include "features/library/data/recording_file_service.h"
#include "features/library/domain/recent_recordings.h"
#include "features/library/domain/recording_registry_events.h"
#include "features/library/domain/recording_repository.h"
#include "features/library/domain/recording_storage.h"
#include "features/record/data/video_overlay_service.h"
#include "features/library/presentation/video_auto_delete_settings_tab.h"
#include "features/record/domain/camera_preview_controller.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/record/domain/recording_controller.h"
#include "features/scale/domain/scale_controller.h"
#include "features/scale/presentation/scale_settings_tab.h"
#include "features/settings/domain/settings_controller.h"
#include "features/settings/presentation/general_settings_tab.h"
#include "features/sync/domain/sync_controller.h"
#include "features/updates/domain/update_service.h"
#include "features/updates/presentation/update_card.h"

namespace corvanta {

// Reads fourteen fields in one go. Because it reads the scale controller, building the record
// screen also makes the scale service and its serial driver.
RecordScreen::Services recordScreenServices(ServiceContainer& c) {
    return {
        .recording = c.read(recordingControllerProvider),
        .desk = c.read(scanDeskProvider),
        .session = c.read(cameraSessionControllerProvider),
        .preview = c.read(cameraPreviewControllerProvider),
        .scale = c.read(scaleControllerProvider),
        .settings = c.read(settingsControllerProvider),
        .auth = c.read(authControllerProvider),
        .registry = c.read(recordingRegistryEventsProvider),
        .waiting = c.read(waitingClipsProvider),
        .evidence = c.read(evidenceAlertsProvider),
        .mediaPermissions = c.read(mediaPermissionServiceProvider),
        .clock = c.read(clockProvider),
        .logger = c.read(appLoggerProvider),
        .bandFontFile = c.read(videoOverlayServiceProvider).fontFile(),
    };
}

// `files` and `repository` are shared-owned. `sharedRegistry` is only the boolean answer of
// `isShared()` at build time, not the registry itself.
RecordingsScreen::Services recordingsScreenServices(ServiceContainer& c) {
    return {
        .recent = c.read(recentRecordingsProvider),
        .compression = c.read(compressionControllerProvider),
        .auth = c.read(authControllerProvider),
        .clock = c.read(clockProvider),
        .files = c.readShared(recordingFileServiceProvider),
        .repository = c.readShared(recordingRepositoryProvider),
        .sharedRegistry = c.read(recordingRegistryEventsProvider).isShared(),
        .journal = stationJournalIfSet(c),
    };
}

// `shell` comes from the caller; route_pages passes a fresh DesktopShell for each sync page it
// builds.
SyncServices syncScreenServices(ServiceContainer& c, std::shared_ptr<DesktopShell> shell) {
    return {
        // Made with the screen: its session restore starts when the page is first shown.
        .sync = c.readShared(syncControllerProvider),
        .auth = c.read(authControllerProvider),
        .recent = c.read(recentRecordingsProvider),
        .clock = c.readShared(clockProvider),
        .repository = c.readShared(recordingRepositoryProvider),
        .shell = std::move(shell),
        .recordingsChanged = recordingsChangedNotice(c),
    };
}

// Reads the same camera session, preview and overlay font as the record screen, so both screens
// work on one camera state.
CameraSettingsTab::Services cameraSettingsTabServices(ServiceContainer& c) {
    return {
        .settings = c.read(settingsControllerProvider),
        .session = c.read(cameraSessionControllerProvider),
        .preview = c.read(cameraPreviewControllerProvider),
        .storage = c.read(recordingStorageProvider),
        .mediaPermissions = c.read(mediaPermissionServiceProvider),
        .logger = c.read(appLoggerProvider),
        .bandFontFile = c.read(videoOverlayServiceProvider).fontFile(),
    };
}

// The order here is the order on screen: general, camera, scale, compression, auto-delete. The
// lambdas capture `c` by reference, so the container must outlive the pages. Compression and
// auto-delete take only the settings controller.
std::vector<SettingsPage> settingsPages(ServiceContainer& c) {
    auto& settings = c.read(settingsControllerProvider);
    // Services are read when a page is made: a page the operator may not see starts nothing.
    return {
        generalSettingsPage(settings, [&c]() -> QWidget* { return new UpdateCard(c.readShared(updateServiceProvider)); }),
        cameraSettingsPage([&c] { return cameraSettingsTabServices(c); }),
        scaleSettingsPage(settings, [&c]() -> ScaleController& { return c.read(scaleControllerProvider); }),
        compressionSettingsPage(settings),
        autoDeleteSettingsPage(settings),
    };
}

} // namespace corvanta
