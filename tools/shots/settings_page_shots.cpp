/*
 * Renders the settings screen's scale, compression and automatic-deletion tabs, and the scale
 * tab's failed test, for each theme at 1280x800 and 900x700. SettingsStation extends
 * test::Station. Its prepare hook stores the theme and then runs a caller-supplied hook. It signs
 * in with all permissions and routes to /settings, and show switches tabs. shotsFor builds two
 * stations in turn. The first has the simulated scale, audio removal and auto-delete turned on,
 * for the live shots. The second keeps default settings, for the error shot. Every image goes
 * through saveShot.
 */
#include "settings_page_shots.h"

#include "app/router.h"
#include "app/app_root.h"
#include "features/scale/domain/scale_controller.h"
#include "app/wiring/scale_providers.h"
#include "features/settings/domain/settings_controller.h"
#include "features/settings/presentation/permission_tab.h"
#include "features/scale/presentation/scale_settings_tab.h"
#include "features/settings/presentation/settings_screen.h"
#include "app/wiring/settings_providers.h"
#include "support/run_task.h"
#include "support/station.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>

#include <cstdio>

using namespace corvanta;

namespace {

// Pending events are processed first so layout and paint changes are in the grab. A failed save is
// reported, but the path is still printed.
void saveShot(QWidget& widget, const QString& outDir, const QString& name) {
    QApplication::processEvents();
    const auto path = QDir(outDir).filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
}

// A station on the settings screen with `prepare` applied, showing tab `tab`.
struct SettingsStation : test::Station {
    // The theme is set before the caller's hook runs, and both run inside the station's prepare
    // step.
    SettingsStation(AppThemeModePreference mode, QSize size, const std::function<void(ServiceContainer&)>& prepare)
        : test::Station({.size = size,
                         .prepare =
                             [mode, prepare](ServiceContainer& c) {
                                 auto& settings = c.read(settingsControllerProvider);
                                 test::runTask(settings.setThemeMode(mode));
                                 prepare(c);
                             },
                         .signInWith = allAppPermissions}) {
        app().router().go(QStringLiteral("/settings"));
        QApplication::processEvents();
    }
    // When no SettingsScreen is found, the tab switch is skipped and null is returned, so callers
    // must check the result.
    SettingsScreen* show(int tab) {
        auto* screen = app().screen<SettingsScreen>();
        if (screen) screen->tabBar()->setCurrentIndex(tab);
        QApplication::processEvents();
        return screen;
    }
};

void shotsFor(const QString& outDir, AppThemeModePreference mode, QSize size) {
    // Gives, for example, _dark_900x700, appended to every shot name of this pass.
    const auto suffix = QStringLiteral("_%1_%2x%3")
                            .arg(mode == AppThemeModePreference::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                            .arg(size.width())
                            .arg(size.height());
    {
        SettingsStation station(mode, size, [](ServiceContainer& c) {
            auto& settings = c.read(settingsControllerProvider);
            // Enables the scale through the simulator at 1.25, removes audio, and keeps clips 10
            // days with deletion at 23:05. It then connects the scale controller so readings start
            // arriving.
            test::runTask(settings.setScaleSettings(settings.state().scaleSettings.copyWith(
                {.enabled = true, .connectionType = ScaleConnectionType::simulator, .simulatedWeight = 1.25})));
            test::runTask(settings.setCompressionSettings(settings.state().compressionSettings.copyWith({.removeAudio = true})));
            test::runTask(settings.setVideoAutoDeleteSettings({.enabled = true, .retentionDays = 10, .hour = 23, .minute = 5}));
            test::runTask(c.read(scaleControllerProvider).connect());
        });
        // The shot names take tabs 2, 3 and 4 as scale, compression and auto-delete.
        station.show(2);
        // Waits for a reading marked stable, so the live shot shows a settled weight.
        test::waitUntil([&] {
            const auto& reading = station.container().read(scaleControllerProvider).state().reading;
            return reading && reading->stable;
        });
        saveShot(station.app(), outDir, QStringLiteral("settings_scale_live") + suffix);
        station.show(3);
        saveShot(station.app(), outDir, QStringLiteral("settings_compression_no_audio") + suffix);
        station.show(4);
        saveShot(station.app(), outDir, QStringLiteral("settings_auto_delete_on") + suffix);
    }
    {
        // Default settings. The scale test on this station fills the error label that the shot is
        // named after.
        SettingsStation station(mode, size, [](ServiceContainer&) {});
        auto* screen = station.show(2);
        auto* tab = screen ? screen->tabContent(2)->findChild<ScaleSettingsTab*>() : nullptr;
        // Without the scale tab this pass ends here and the no-port shot is not taken.
        if (!tab) return;
        tab->testButton()->click();
        test::waitUntil([&] { return !tab->errorLabel()->isHidden(); });
        QApplication::processEvents();
        // At 900x700 the label can lie below the fold, so the tab's scroll area is moved to show
        // it.
        if (auto* scroll = tab->findChild<QScrollArea*>()) scroll->ensureWidgetVisible(tab->errorLabel());
        saveShot(station.app(), outDir, QStringLiteral("settings_scale_no_port") + suffix);
    }
}

} // namespace

// Four passes: light and dark, each at two sizes. Each pass writes up to four images.
void settingsPageShots(const QString& outDir) {
    for (const auto mode : {AppThemeModePreference::light, AppThemeModePreference::dark}) {
        for (const auto size : {QSize(1280, 800), QSize(900, 700)}) shotsFor(outDir, mode, size);
    }
}
