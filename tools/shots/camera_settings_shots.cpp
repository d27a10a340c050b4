/*
 * Takes screenshots of the settings screen's camera tab for each theme and window size.
 * cameraSettingsScreens runs shotsFor for light and dark at two sizes. shotsFor builds three
 * CameraStation instances one after another, each in its own scope, so one station is torn down
 * before the next starts: one with a working simulated camera, one whose camera fails to open with
 * access denied, and one with no devices. Each station signs in with all permissions, applies the
 * theme and camera settings, opens /settings and selects the camera tab. waitFor then polls the
 * preview until it shows the wanted face before the save callback captures the app or a single
 * widget.
 */
#include "camera_settings_shots.h"

#include "app/router.h"
#include "app/app_root.h"
#include "features/record/presentation/camera_controls.h"
#include "features/record/presentation/camera_settings_tab.h"
#include "features/record/presentation/settings_camera_preview.h"
#include "features/record/presentation/video_frame_widget.h"
#include "features/settings/domain/settings_controller.h"
#include "features/settings/presentation/permission_tab.h"
#include "features/settings/presentation/settings_screen.h"
#include "app/wiring/settings_providers.h"
#include "support/run_task.h"
#include "support/station.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>

namespace corvanta::shots {

namespace {

using Face = SettingsCameraPreview::Face;

// A signed-in station on the settings screen, the camera tab chosen.
struct CameraStation : test::Station {
    // cameraLines passes camera settings lines to the station, as the simulated failures below
    // show; prepare sets the theme and then the camera settings through the settings controller.
    CameraStation(AppThemeModePreference mode, QSize size, const QString& cameraLines,
                  SettingsController::CameraSettings camera)
        : test::Station({.cameraLines = cameraLines,
                         .size = size,
                         .prepare =
                             [mode, camera](ServiceContainer& c) {
                                 auto& settings = c.read(settingsControllerProvider);
                                 test::runTask(settings.setThemeMode(mode));
                                 test::runTask(settings.setCameraSettings(camera));
                             },
                         .signInWith = allAppPermissions}) {
        app().router().go(QStringLiteral("/settings"));
        QApplication::processEvents();
        // If the screen or tab cannot be found, m_tab stays null: tab() returns null and waitFor
        // returns false at once.
        if (auto* screen = app().screen<SettingsScreen>()) {
            // Index 1 is the camera tab.
            screen->tabBar()->setCurrentIndex(1);
            m_tab = screen->tabContent(1)->findChild<CameraSettingsTab*>();
        }
    }
    [[nodiscard]] CameraSettingsTab* tab() const { return m_tab; }
    // For the live face it also waits until more than two frames have been shown, so the shot
    // holds real video and not an empty preview.
    bool waitFor(Face face) {
        return m_tab && test::waitUntil([&] {
                   return m_tab->preview()->face() == face &&
                          (face != Face::live || m_tab->preview()->cropped()->videoWidget()->framesShown() > 2);
               });
    }

private:
    CameraSettingsTab* m_tab = nullptr;
};

const SettingsController::CameraSettings kLook{.cameraResolution = CameraResolution::medium,
                                               .previewAspectRatio = PreviewAspectRatio::landscape16x9,
                                               .cameraFps = 30,
                                               .recordAudio = false,
                                               .maximumRecordingSeconds = 150,
                                               .showShopNameOverlay = true};

void shotsFor(const SaveShot& save, AppThemeModePreference mode, QSize size) {
    // The name gets the theme and size, for example "_dark_1280x800".
    const auto suffix = QStringLiteral("_%1_%2x%3")
                            .arg(mode == AppThemeModePreference::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                            .arg(size.width())
                            .arg(size.height());
    {
        CameraStation station(mode, size, {}, kLook);
        if (!station.tab()) return;
        save(station.app(), QStringLiteral("settings_camera_opening") + suffix);
        // The wait's result is ignored; on a timeout the shot is still taken in whatever state the
        // tab is in.
        station.waitFor(Face::live);
        save(station.app(), QStringLiteral("settings_camera_live") + suffix);
        // Only the aspect ratio is named here; each other field takes its default from the struct,
        // not from kLook.
        test::runTask(station.container().read(settingsControllerProvider).setCameraSettings(
            {.previewAspectRatio = PreviewAspectRatio::portrait9x16}));
        // The 300 ms pause gives the preview time to change to the portrait layout before the
        // shot.
        QTest::qWait(300);
        save(station.app(), QStringLiteral("settings_camera_portrait") + suffix);
        // Captures only the camera controls widget instead of the whole window.
        save(*station.tab()->controls(), QStringLiteral("settings_camera_controls") + suffix);
    }
    {
        auto look = kLook;
        look.recordAudio = true;
        // Audio recording is switched on for this look, and the camera lines make the simulated
        // camera fail to open with CameraAccessDenied.
        CameraStation station(mode, size, QStringLiteral("simulated_open_failure = 0:CameraAccessDenied\n"), look);
        station.waitFor(Face::error);
        save(station.app(), QStringLiteral("settings_camera_access_denied") + suffix);
    }
    {
        // No simulated devices, so the preview should reach its error face.
        CameraStation station(mode, size, QStringLiteral("simulated_devices = none\n"), kLook);
        station.waitFor(Face::error);
        save(station.app(), QStringLiteral("settings_camera_no_camera") + suffix);
    }
}

} // namespace

// Two themes times two sizes gives four runs of up to six shots each, so up to 24 images.
void cameraSettingsScreens(const SaveShot& save) {
    for (const auto mode : {AppThemeModePreference::light, AppThemeModePreference::dark})
        for (const auto size : {QSize(1280, 800), QSize(900, 700)}) shotsFor(save, mode, size);
}

} // namespace corvanta::shots
