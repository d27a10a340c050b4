#include "registry_shots.h"

#include "app/router.h"
#include "app/velmora_app.h"
#include "features/recordings/domain/recording_registry_events.h"
#include "features/recordings/recordings_providers.h"
#include "features/settings/domain/settings_controller.h"
#include "features/settings/settings_providers.h"
#include "support/run_task.h"
#include "support/station.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

using namespace corvanta;

void renderRegistryBacklogScreens(const QString& outDir) {
    for (const auto mode : {AppThemeModePreference::light, AppThemeModePreference::dark}) {
        test::Station station({.prepare = [mode](ServiceContainer& c) {
            test::runTask(c.read(settingsControllerProvider).setThemeMode(mode));
        }});
        station.signIn(QStringLiteral("admin"), QString::fromLatin1(test::Station::adminPassword));
        auto& app = station.app();
        app.resize(1280, 800);
        app.router().go(QStringLiteral("/"));
        // What the registry publishes while its server cannot be reached.
        station.container().read(recordingRegistryEventsProvider).setBacklog(3);
        QApplication::processEvents();
        const auto path = QDir(outDir).filePath(QStringLiteral("record_registry_backlog_%1.png")
                                                    .arg(mode == AppThemeModePreference::dark ? QStringLiteral("dark")
                                                                                              : QStringLiteral("light")));
        if (!app.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::printf("%s\n", qPrintable(path));
    }
}
