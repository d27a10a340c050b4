// corvanta_shots OUTDIR [record|login|users|general|sync|recordings|camera] — renders the program's screens offscreen to PNG files for review:
// the start-up faces, the sign-in screen, and every page and settings tab of the frame, at
// 1280×800 and 900×700 (bottom bar), in the light and the dark theme; and the record page through
// one parcel (idle, recording, saving, completed), without a camera and without the permission
// ("record" renders only those; "login" only the sign-in wait); the general settings page through its
// update states ("general": only those).
#include "app/router.h"
#include "ui/theme/app_theme.h"
#include "app/app_root.h"
#include "app/startup/startup_window.h"
#include "core/logging/app_logger.h"
#include "app/wiring/auth_providers.h"
#include "app/wiring/library_providers.h"
#include "app/wiring/record_providers.h"
#include "app/wiring/scale_providers.h"
#include "app/wiring/settings_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "features/auth/data/shared_preferences_user_repository.h"
#include "features/auth/domain/user_repository.h"
#include "app/frame/app_shell.h"
#include "features/library/domain/evidence_alerts.h"
#include "features/record/presentation/camera_preview_card.h"
#include "features/record/presentation/control_card.h"
#include "features/record/presentation/record_screen.h"
#include "features/record/domain/recording_controller.h"
#include "features/record/presentation/video_frame_widget.h"
#include "features/scale/domain/scale_controller.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/settings/domain/settings_controller.h"
#include "camera_settings_shots.h"
#include "general_settings_shots.h"
#include "settings_page_shots.h"
#include "support/run_task.h"
#include "support/station.h"
#include "support/temp_profile.h"
#include "login_wait_shots.h"
#include "registry_shots.h"
#include "recordings_shots.h"
#include "users_shots.h"
#include "sync_shots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QLineEdit>
#include <QProcess>
#include <QTabBar>
#include <QTest>

#include <cstdio>

using namespace corvanta;

namespace {

// Set once by main from the first argument before any shot is saved; every save writes under it.
QString g_outDir;
const QString kPassword = QString::fromLatin1(test::Station::adminPassword);

// Processes pending events first, so layout and paint changes made just before the call reach the
// grab. It then writes <name>.png under g_outDir. The path goes to stdout even when the write
// failed, and stderr reports the failure.
void save(QWidget& widget, const QString& name) {
    QApplication::processEvents();
    const auto path = QDir(g_outDir).filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
}

// Takes two shots of the start-up window on one temporary profile. The first is taken at once,
// while start-up runs; the second is taken after the window reaches the failed face.
void startupFaces() {
    test::TempProfile profile;
    test::writeStationConfig(profile, kPassword);
    // A damaged database file makes the start-up fail, which shows the error panel.
    const auto dbPath = profile.folders().applicationSupport + QStringLiteral("/velmora/database/velmora.db");
    QDir().mkpath(QFileInfo(dbPath).absolutePath());
    QFile junk(dbPath);
    // Writes 4,096 bytes (the eight-byte "damaged " × 512) at the database path before the window
    // starts, so start-up finds the file already there.
    if (junk.open(QIODevice::WriteOnly)) junk.write(QByteArray("damaged ").repeated(512));
    junk.close();
    StartupWindow view(test::quietStartOptions(profile));
    view.resize(1280, 800);
    view.show();
    save(view, QStringLiteral("startup_running"));
    test::waitUntil([&] { return view.face() == StartupWindow::Face::failed; });
    save(view, QStringLiteral("startup_failed"));
}

// Theme and the shop's names, as a station would have them.
void prepareLook(ServiceContainer& container, AppThemeModePreference mode) {
    auto& settings = container.read(settingsControllerProvider);
    test::runTask(settings.setThemeMode(mode));
    test::runTask(settings.setGeneralSettings(
        {.shopName = QStringLiteral("ร้านของดี"), .stationName = QStringLiteral("โต๊ะแพ็ก 1")}));
}

// Builds the shot-name suffix; for example, light at 900×700 gives "_light_900x700".
QString suffixOf(AppThemeModePreference mode, QSize size) {
    return QStringLiteral("_%1_%2x%3")
        .arg(mode == AppThemeModePreference::dark ? QStringLiteral("dark") : QStringLiteral("light"))
        .arg(size.width())
        .arg(size.height());
}

// One started program per theme and size; walks the pages and tabs.
void frameScreens(AppThemeModePreference mode, QSize size) {
    test::Station station({.size = size, .prepare = [mode](ServiceContainer& c) { prepareLook(c, mode); }});
    auto& app = station.app();
    const auto suffix = suffixOf(mode, size);
    save(app, QStringLiteral("login") + suffix);
    station.signIn(QStringLiteral("admin"), QString::fromLatin1(test::Station::adminPassword));
    // Each route's shot is named by AppRouter::routeName plus the suffix, so the four routes give
    // four distinct files per theme and size.
    for (const auto* path : {"/", "/recordings", "/sync", "/users"}) {
        app.router().go(QLatin1String(path));
        QApplication::processEvents();
        save(app, AppRouter::routeName(QLatin1String(path)) + suffix);
    }
    app.router().go(QStringLiteral("/settings"));
    QApplication::processEvents();
    auto* settings = app.screen<SettingsScreen>();
    // Tabs are numbered from 1 in shot names. If the current screen is not a SettingsScreen,
    // settings is null and the loop saves nothing.
    for (int tab = 0; settings && tab < settings->tabBar()->count(); ++tab) {
        settings->tabBar()->setCurrentIndex(tab);
        save(app, QStringLiteral("settings_tab%1").arg(tab + 1) + suffix);
    }
}

// A started program signed in as a user with `permissions`, on the record page, the scale's
// simulator weighing and the band showing the shop's names.
struct RecordStation : test::Station {
    // Blocks until the camera session's state is no longer loading, whether it ended live or in
    // error, so no record shot catches the session still starting.
    RecordStation(AppThemeModePreference mode, QSize size, const QString& cameraLines = {},
                  AppPermissionSet permissions = allAppPermissions)
        : test::Station({.cameraLines = cameraLines,
                         .size = size,
                         .prepare = [mode](ServiceContainer& c) { prepare(c, mode); },
                         .signInWith = permissions}) {
        test::waitUntil([&] { return container().read(cameraSessionControllerProvider).state().kind() !=
                                     AsyncValue<CameraSessionState>::Kind::loading; });
        QTest::qWait(1200); // a scale reading and a clock tick
    }
    // Runs on the container given to Station. It applies the look, sets the camera to medium
    // resolution at 15 fps without audio but with both overlays, then switches the scale to its
    // simulator at 1.25 and connects it.
    static void prepare(ServiceContainer& container, AppThemeModePreference mode) {
        prepareLook(container, mode);
        auto& settings = container.read(settingsControllerProvider);
        test::runTask(settings.setCameraSettings({.cameraResolution = CameraResolution::medium,
                                                  .cameraFps = 15,
                                                  .recordAudio = false,
                                                  .showShopNameOverlay = true,
                                                  .showStationOverlay = true}));
        test::runTask(settings.setScaleSettings(settings.state().scaleSettings.copyWith(
            {.enabled = true, .connectionType = ScaleConnectionType::simulator, .simulatedWeight = 1.25})));
        test::runTask(container.read(scaleControllerProvider).connect());
    }
    // Returns null while the record page is not the one shown, which is why recordScreens waits
    // for it to come back after the page change.
    [[nodiscard]] RecordScreen* screen() const { return app().screen<RecordScreen>(); }
    [[nodiscard]] RecordingStatus status() const {
        return container().read(recordingControllerProvider).state().status;
    }
    // Types the code into the tracking field and presses Return. In recordScreens, scanning a code
    // starts a clip, and a second scan of the same code stops it.
    void scan(const QString& code) {
        auto* field = screen()->trackingField();
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

// Each block builds its own RecordStation, so the five scenarios start from separate programs.
// Each program is torn down at the end of its block, before the next one begins.
void recordScreens(AppThemeModePreference mode, QSize size) {
    const auto suffix = suffixOf(mode, size);
    {
        RecordStation station(mode, size);
        auto* screen = station.screen();
        if (!screen) return;
        save(station.app(), QStringLiteral("record_idle") + suffix);
        QTest::keyClicks(screen->orderField(), QStringLiteral("SO-2026-0042"));
        station.scan(QStringLiteral("TH1234567890"));
        test::waitUntil([&] { return station.status() == RecordingStatus::recording; }, std::chrono::seconds(30));
        // More than three frames shown means the preview is showing video rather than an empty
        // area.
        test::waitUntil([&] { return screen->previewCard()->videoWidget()->framesShown() > 3; });
        save(station.app(), QStringLiteral("record_recording") + suffix);
        // Another page while the clip runs: the frame shows the recording, and the stop scan works there.
        test::runTask(station.app().shell()->goTo(QStringLiteral("/recordings")));
        QTest::qWait(1100);
        save(station.app(), QStringLiteral("record_recording_elsewhere") + suffix);
        // The keys go to the app window itself, not to a field, because the record page and its
        // tracking field are not shown at this point.
        QTest::keyClicks(&station.app(), QStringLiteral("TH1234567890"));
        QTest::keyClick(&station.app(), Qt::Key_Return);
        // screen is read again once the record page is current, so the later calls use the page
        // now shown.
        test::waitUntil([&] { return station.screen() != nullptr; });
        screen = station.screen();
        test::waitUntil([&] { return station.status() == RecordingStatus::saving; }, std::chrono::seconds(30));
        // The saving shot is taken as soon as the status reads saving, before the 60-second wait
        // for completed.
        save(station.app(), QStringLiteral("record_saving") + suffix);
        test::waitUntil([&] { return station.status() == RecordingStatus::completed; }, std::chrono::seconds(60));
        save(station.app(), QStringLiteral("record_completed") + suffix);
        // The same parcel again: it records, and the page says when its first clip was made.
        station.scan(QStringLiteral("TH1234567890"));
        test::waitUntil([&] { return station.status() == RecordingStatus::recording; }, std::chrono::seconds(30));
        // The shot waits until the earlier-clip text is filled, because that line is what this
        // state adds to the page.
        test::waitUntil([&] { return !screen->controlCard()->earlierClipText().isEmpty(); });
        test::waitUntil([&] { return screen->previewCard()->videoWidget()->framesShown() > 3; });
        save(station.app(), QStringLiteral("record_recording_again") + suffix);
        station.scan(QStringLiteral("TH1234567890"));
        test::waitUntil([&] { return station.status() == RecordingStatus::completed; }, std::chrono::seconds(60));

        // A long shop name at 640×480: the page's band and a frame of the clip show it all.
        auto& settings = station.container().read(settingsControllerProvider);
        // Only the shop name changes; the station name stays as before. The next clip is then
        // started with a longer order number and tracking code.
        test::runTask(settings.setGeneralSettings({.shopName = QStringLiteral("Mae Manee Online Fashion Wholesale Shop"),
                                                   .stationName = QStringLiteral("โต๊ะแพ็ก 1")}));
        QTest::keyClicks(screen->orderField(), QStringLiteral("250301-ORD-99887766"));
        station.scan(QStringLiteral("SPXTH0123456789012"));
        test::waitUntil([&] { return station.status() == RecordingStatus::recording; }, std::chrono::seconds(30));
        test::waitUntil([&] { return screen->previewCard()->videoWidget()->framesShown() > 3; });
        QTest::qWait(1500);
        save(station.app(), QStringLiteral("record_recording_long_band") + suffix);
        station.scan(QStringLiteral("SPXTH0123456789012"));
        test::waitUntil([&] { return station.status() == RecordingStatus::completed; }, std::chrono::seconds(60));
        // outputPath of the clip just completed. When it is set, ffmpeg extracts one frame at one
        // second into record_clip_frame<suffix>.png; -y overwrites an earlier file and -v error
        // limits ffmpeg's output to errors.
        const auto clip = station.container().read(recordingControllerProvider).state().outputPath;
        if (clip) {
            const auto frame = QDir(g_outDir).filePath(QStringLiteral("record_clip_frame") + suffix + QStringLiteral(".png"));
            QProcess::execute(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"),
                                                         QStringLiteral("1"), QStringLiteral("-i"), *clip,
                                                         QStringLiteral("-frames:v"), QStringLiteral("1"),
                                                         QStringLiteral("-y"), frame});
            std::printf("%s\n", qPrintable(frame));
        }
    }
    {
        // A library that cannot take the clip (a plain file where its folder should be): the clip
        // waits on this PC and the page says so.
        RecordStation station(mode, size);
        const QString blocked = station.profile().file(QStringLiteral("blocked-library"));
        QFile blocker(blocked);
        // Opening the file for writing creates it empty, and that file's path is then set as the
        // storage folder.
        blocker.open(QIODevice::WriteOnly);
        test::runTask(station.container().read(settingsControllerProvider).setStorageFolder(blocked));
        station.scan(QStringLiteral("TH5550001"));
        test::waitUntil([&] { return station.status() == RecordingStatus::recording; }, std::chrono::seconds(30));
        QTest::qWait(1200);
        station.scan(QStringLiteral("TH5550001"));
        // Stopping this clip ends in the error status rather than completed, and 200 ms more pass
        // before the shot.
        test::waitUntil([&] { return station.status() == RecordingStatus::error; }, std::chrono::seconds(60));
        QTest::qWait(200);
        save(station.app(), QStringLiteral("record_save_waiting") + suffix);
    }
    {
        // The start-up evidence check found clips changed or gone: the page asks for the administrator.
        RecordStation station(mode, size);
        // Three alerts, one altered and two missing, are added straight to the alerts provider
        // after start-up.
        station.container().read(evidenceAlertsProvider).add(
            {{QStringLiteral("a.mp4"), EvidenceVerdict::altered, QStringLiteral("size differs")},
             {QStringLiteral("b.mp4"), EvidenceVerdict::missing, QStringLiteral("the clip file is gone")},
             {QStringLiteral("c.mp4"), EvidenceVerdict::missing, QStringLiteral("the clip file is gone")}});
        QApplication::processEvents();
        save(station.app(), QStringLiteral("record_evidence_alert") + suffix);
    }
    {
        // The config line gives the station no simulated camera devices, so the page is shot once
        // the session has stopped loading without one.
        RecordStation station(mode, size, QStringLiteral("simulated_devices = none\n"));
        save(station.app(), QStringLiteral("record_camera_error") + suffix);
    }
    {
        // Keeps every permission except recordView. The router is then sent to "/", so the shot
        // shows what that route gives a user who lacks it.
        auto permissions = allAppPermissions;
        permissions.remove(AppPermission::recordView);
        RecordStation station(mode, size, {}, permissions);
        station.app().router().go(QStringLiteral("/"));
        QApplication::processEvents();
        save(station.app(), QStringLiteral("record_no_permission") + suffix);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    // Set only when the variable is unset or empty, and before QApplication is built. Rendering
    // then needs no display, while an explicitly chosen platform still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Test mode redirects QStandardPaths to test locations, which keeps the paths used here apart
    // from the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setFont(AppTheme::font());
    // With no arguments the output goes to "shots" under the working directory, created if it is
    // missing.
    g_outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(g_outDir);
    // An empty name means render every group; a group name limits the run as traced below.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // A group's name renders only that group.
    if (only == QLatin1String("sync")) return shots::syncScreens(g_outDir);
    // With no name, each of these five groups runs in turn; with a name, only the matching group
    // runs.
    if (only.isEmpty() || only == QLatin1String("users")) renderUsersScreens(g_outDir);
    if (only.isEmpty() || only == QLatin1String("login")) shots::loginWaitScreens(g_outDir);
    if (only.isEmpty() || only == QLatin1String("registry")) renderRegistryBacklogScreens(g_outDir);
    if (only.isEmpty() || only == QLatin1String("recordings")) shots::recordingsScreens(g_outDir);
    if (only.isEmpty() || only == QLatin1String("camera")) shots::cameraSettingsScreens(save);
    // These five names stop after their own group, so none of them reaches the start-up, frame,
    // general or record shots.
    if (only == QLatin1String("users") || only == QLatin1String("login") || only == QLatin1String("recordings") ||
        only == QLatin1String("registry") || only == QLatin1String("camera"))
        return 0;
    // A name that none of the checks matches, neither record nor general, falls through to the
    // start-up, settings page, frame, general and record shots, and skips the five groups above.
    const bool onlyRecord = only == QLatin1String("record");
    // general renders two themes at two sizes, four runs in all, and leaves out 1366×768.
    if (only == QLatin1String("general")) {
        for (const auto mode : {AppThemeModePreference::light, AppThemeModePreference::dark})
            for (const auto size : {QSize(1280, 800), QSize(900, 700)}) shots::generalSettingsScreens(mode, size, kPassword, save);
        return 0;
    }
    if (!onlyRecord) startupFaces();
    if (!onlyRecord) settingsPageShots(g_outDir);
    // Two themes by three sizes gives six passes. With record only recordScreens runs in each
    // pass; otherwise the frame and general settings shots run first.
    for (const auto mode : {AppThemeModePreference::light, AppThemeModePreference::dark}) {
        for (const auto size : {QSize(1280, 800), QSize(1366, 768), QSize(900, 700)}) {
            if (!onlyRecord) frameScreens(mode, size);
            if (!onlyRecord) shots::generalSettingsScreens(mode, size, kPassword, save);
            recordScreens(mode, size);
        }
    }
    return 0;
}
