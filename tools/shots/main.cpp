// corvanta_shots OUTDIR [record] — renders the program's screens offscreen to PNG files for review:
// the start-up faces, the sign-in screen, and every page and settings tab of the frame, at
// 1280×800 and 900×700 (bottom bar), in the light and the dark theme; and the record page through
// one parcel (idle, recording, saving, completed), without a camera and without the permission
// ("record" renders only those).
#include "app/router.h"
#include "ui/theme/app_theme.h"
#include "app/velmora_app.h"
#include "app/startup/corvanta_bootstrap.h"
#include "core/logging/app_logger.h"
#include "features/auth/auth_providers.h"
#include "features/record/record_providers.h"
#include "features/scale/scale_providers.h"
#include "features/settings/settings_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "features/auth/data/shared_preferences_user_repository.h"
#include "features/auth/domain/user_repository.h"
#include "app/frame/app_shell.h"
#include "features/record/presentation/camera_preview_card.h"
#include "features/record/presentation/record_screen.h"
#include "features/record/presentation/recording_controller.h"
#include "features/record/presentation/video_frame_widget.h"
#include "features/scale/domain/scale_controller.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/settings/domain/settings_controller.h"
#include "support/run_task.h"
#include "support/station.h"
#include "support/temp_profile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <cstdio>

using namespace corvanta;

namespace {

QString g_outDir;
const QString kPassword = QStringLiteral("shots-admin-pw");

void save(QWidget& widget, const QString& name) {
    QApplication::processEvents();
    const auto path = QDir(g_outDir).filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
}

void startupFaces() {
    test::TempProfile profile;
    test::writeStationConfig(profile, kPassword);
    // A damaged database file makes the start-up fail, which shows the error panel.
    const auto dbPath = profile.folders().applicationSupport + QStringLiteral("/velmora/database/velmora.db");
    QDir().mkpath(QFileInfo(dbPath).absolutePath());
    QFile junk(dbPath);
    if (junk.open(QIODevice::WriteOnly)) junk.write(QByteArray("damaged ").repeated(512));
    junk.close();
    CorvantaBootstrap view(test::quietStartOptions(profile));
    view.resize(1280, 800);
    view.show();
    save(view, QStringLiteral("startup_running"));
    test::waitUntil([&] { return view.face() == CorvantaBootstrap::Face::failed; });
    save(view, QStringLiteral("startup_failed"));
}

// One started program per theme and size; walks the pages and tabs.
void frameScreens(AppThemeModePreference mode, QSize size) {
    test::TempProfile profile;
    test::writeStationConfig(profile, kPassword);
    auto result = test::runTask(AppBootstrap(test::quietStartOptions(profile)).initialize());
    auto& container = *result.container;
    test::runTask(container.read(settingsControllerProvider).setThemeMode(mode));
    test::runTask(container.read(settingsControllerProvider)
                      .setGeneralSettings({.shopName = QStringLiteral("ร้านของดี"), .stationName = QStringLiteral("โต๊ะแพ็ก 1")}));
    auto* app = qobject_cast<VelmoraApp*>(result.app.get());
    app->resize(size);
    app->show();
    auto& auth = container.read(authControllerProvider);
    test::waitUntil([&] { return auth.state().initialized; });
    const auto suffix = QStringLiteral("_%1_%2x%3")
                            .arg(mode == AppThemeModePreference::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                            .arg(size.width())
                            .arg(size.height());
    save(*app, QStringLiteral("login") + suffix);
    test::runTask(auth.signIn(QStringLiteral("admin"), kPassword));
    QApplication::processEvents();
    for (const auto* path : {"/", "/recordings", "/sync", "/users"}) {
        app->router().go(QLatin1String(path));
        QApplication::processEvents();
        save(*app, AppRouter::routeName(QLatin1String(path)) + suffix);
    }
    app->router().go(QStringLiteral("/settings"));
    QApplication::processEvents();
    auto* settings = app->shell()->page()->findChild<SettingsScreen*>();
    for (int tab = 0; settings && tab < settings->tabBar()->count(); ++tab) {
        settings->tabBar()->setCurrentIndex(tab);
        save(*app, QStringLiteral("settings_tab%1").arg(tab + 1) + suffix);
    }
    app->hide();
}


QString suffixOf(AppThemeModePreference mode, QSize size) {
    return QStringLiteral("_%1_%2x%3")
        .arg(mode == AppThemeModePreference::dark ? QStringLiteral("dark") : QStringLiteral("light"))
        .arg(size.width())
        .arg(size.height());
}

// A started program signed in as a user with `permissions`, on the record page.
struct RecordStation {
    test::TempProfile profile;
    AppBootstrapResult result;
    VelmoraApp* app = nullptr;

    RecordStation(AppThemeModePreference mode, QSize size, const QString& cameraLines = {},
                  AppPermissionSet permissions = allAppPermissions) {
        test::writeStationConfig(profile, kPassword, cameraLines);
        result = test::runTask(AppBootstrap(test::quietStartOptions(profile)).initialize());
        auto& container = *result.container;
        auto& settings = container.read(settingsControllerProvider);
        test::runTask(settings.setThemeMode(mode));
        test::runTask(settings.setGeneralSettings(
            {.shopName = QStringLiteral("ร้านของดี"), .stationName = QStringLiteral("โต๊ะแพ็ก 1")}));
        test::runTask(settings.setCameraSettings({.cameraResolution = CameraResolution::medium,
                                                  .cameraFps = 15,
                                                  .recordAudio = false,
                                                  .showShopNameOverlay = true,
                                                  .showStationOverlay = true}));
        test::runTask(settings.setScaleSettings(settings.state().scaleSettings.copyWith(
            {.enabled = true, .connectionType = ScaleConnectionType::simulator, .simulatedWeight = 1.25})));
        test::runTask(container.read(scaleControllerProvider).connect());
        test::addStationUser(container, QStringLiteral("packer"), kPassword, permissions);
        app = qobject_cast<VelmoraApp*>(result.app.get());
        app->resize(size);
        app->show();
        QApplication::setActiveWindow(app);
        auto& auth = container.read(authControllerProvider);
        test::waitUntil([&] { return auth.state().initialized; });
        test::runTask(auth.signIn(QStringLiteral("packer"), kPassword));
        QApplication::processEvents();
        test::waitUntil([&] { return container.read(cameraSessionControllerProvider).state().kind() !=
                                     AsyncValue<CameraSessionState>::Kind::loading; });
        QTest::qWait(1200); // a scale reading and a clock tick
    }
    ~RecordStation() {
        app->hide();
        test::runTask(result.container->shutdown(), std::chrono::seconds(30));
    }
    [[nodiscard]] RecordScreen* screen() const {
        return app->shell() ? app->shell()->page()->findChild<RecordScreen*>() : nullptr;
    }
    [[nodiscard]] RecordingStatus status() const {
        return result.container->read(recordingControllerProvider).state().status;
    }
    void scan(const QString& code) {
        auto* field = screen()->trackingField();
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

void recordScreens(AppThemeModePreference mode, QSize size) {
    const auto suffix = suffixOf(mode, size);
    {
        RecordStation station(mode, size);
        auto* screen = station.screen();
        if (!screen) return;
        save(*station.app, QStringLiteral("record_idle") + suffix);
        QTest::keyClicks(screen->orderField(), QStringLiteral("SO-2026-0042"));
        station.scan(QStringLiteral("TH1234567890"));
        test::waitUntil([&] { return station.status() == RecordingStatus::recording; }, std::chrono::seconds(30));
        test::waitUntil([&] { return screen->previewCard()->videoWidget()->framesShown() > 3; });
        save(*station.app, QStringLiteral("record_recording") + suffix);
        station.scan(QStringLiteral("TH1234567890"));
        test::waitUntil([&] { return station.status() == RecordingStatus::saving; }, std::chrono::seconds(30));
        save(*station.app, QStringLiteral("record_saving") + suffix);
        test::waitUntil([&] { return station.status() == RecordingStatus::completed; }, std::chrono::seconds(60));
        save(*station.app, QStringLiteral("record_completed") + suffix);
    }
    {
        RecordStation station(mode, size, QStringLiteral("simulated_devices = none\n"));
        save(*station.app, QStringLiteral("record_camera_error") + suffix);
    }
    {
        auto permissions = allAppPermissions;
        permissions.remove(AppPermission::recordView);
        RecordStation station(mode, size, {}, permissions);
        station.app->router().go(QStringLiteral("/"));
        QApplication::processEvents();
        save(*station.app, QStringLiteral("record_no_permission") + suffix);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setFont(AppTheme::font());
    g_outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(g_outDir);
    const bool onlyRecord = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("record");
    if (!onlyRecord) startupFaces();
    for (const auto mode : {AppThemeModePreference::light, AppThemeModePreference::dark}) {
        for (const auto size : {QSize(1280, 800), QSize(900, 700)}) {
            if (!onlyRecord) frameScreens(mode, size);
            recordScreens(mode, size);
        }
    }
    return 0;
}
