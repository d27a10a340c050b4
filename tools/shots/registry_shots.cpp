/*
 * Renders screenshots of the record page's registry backlog line and of the recordings library
 * backed by a registry on a PostgreSQL server, once in the light and once in the dark theme. Each
 * pass builds a fresh test::Station whose prepare hook stores the theme. It then drives the app
 * through its router and controls and grabs the whole window into a PNG under outDir. Every path
 * is printed on stdout, and a failed write is also reported on stderr.
 * renderRegistryBacklogScreens ends by calling renderSharedLibraryScreens. That function starts
 * its own server and gives each theme a separate database, so neither pass sees the other's clips.
 */
#include "registry_shots.h"

#include "app/router.h"
#include "app/app_root.h"
#include "features/library/data/postgres_recording_repository.h"
#include "features/library/domain/recent_recordings.h"
#include "features/library/domain/recording_registry_events.h"
#include "features/library/domain/recording_repository.h"
#include "features/library/presentation/recording_card.h"
#include "features/library/presentation/recordings_screen.h"
#include "app/wiring/library_providers.h"
#include "features/settings/domain/settings_controller.h"
#include "app/wiring/settings_providers.h"
#include "support/postgres_server.h"
#include "support/run_task.h"
#include "support/station.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>

#include <cstdio>

using namespace corvanta;

void renderRegistryBacklogScreens(const QString& outDir) {
    for (const auto mode : {AppThemeModePreference::light, AppThemeModePreference::dark}) {
        // The theme is stored inside prepare, so the station starts in that mode. runTask waits
        // for setThemeMode to finish before the station goes on.
        test::Station station({.prepare = [mode](ServiceContainer& c) {
            test::runTask(c.read(settingsControllerProvider).setThemeMode(mode));
        }});
        station.signIn(QStringLiteral("admin"), QString::fromLatin1(test::Station::adminPassword));
        auto& app = station.app();
        app.resize(1280, 800);
        app.router().go(QStringLiteral("/"));
        // What the registry publishes while its server cannot be reached.
        station.container().read(recordingRegistryEventsProvider).setBacklog(3);
        // Lets the backlog change reach the screen before the window is grabbed.
        QApplication::processEvents();
        // Gives, for example, record_registry_backlog_dark.png in outDir.
        const auto path = QDir(outDir).filePath(QStringLiteral("record_registry_backlog_%1.png")
                                                    .arg(mode == AppThemeModePreference::dark ? QStringLiteral("dark")
                                                                                              : QStringLiteral("light")));
        // A failed save is only reported, and the path is still printed on stdout, so the run
        // carries on with the next theme.
        if (!app.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::printf("%s\n", qPrintable(path));
    }
    // Running the backlog shots also produces the shared-library shots.
    renderSharedLibraryScreens(outDir);
}

namespace {

// Builds clip i. For i = 4 it gives uuid shot-4, tracking number TH880000104 and file
// TH880000104.mp4. It finished 2400 s before now and started 95 s earlier. Its size is 18 MiB plus
// 280000 bytes. Each clip is ten minutes older than the one before it.
Recording sharedClip(int i, const QString& station, const QString& path) {
    Recording r;
    r.uuid = QStringLiteral("shot-%1").arg(i);
    r.trackingNumber = QStringLiteral("TH%1").arg(880000100 + i);
    r.fileName = r.trackingNumber + QStringLiteral(".mp4");
    r.localPath = path;
    r.finishedAt = QDateTime::currentDateTime().addSecs(-600L * i);
    r.startedAt = r.finishedAt.addSecs(-95);
    r.durationSeconds = 95;
    r.fileSize = 18 * 1024 * 1024 + i * 70000;
    // A constant 64-character digest string, the same for every clip.
    r.sha256 = QString(64, u'd');
    r.stationName = station;
    // Only every third clip carries an order number, starting at i = 1: i = 1 gives SO-771 and i =
    // 4 gives SO-774.
    if (i % 3 == 1) r.orderNumber = QStringLiteral("SO-77%1").arg(i);
    return r;
}

} // namespace

void renderSharedLibraryScreens(const QString& outDir) {
    test::PostgresServer server;
    // Without a server there is nothing to point the library at, so the error is printed and no
    // shared-library shot is taken.
    const auto error = server.start();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "no PostgreSQL server for the shared library: %s\n", qPrintable(error));
        return;
    }
    int databases = 0;
    for (const auto mode : {AppThemeModePreference::light, AppThemeModePreference::dark}) {
        // The counter names the databases shots_1 (light) and shots_2 (dark), so each theme starts
        // from an empty registry.
        const auto database = QStringLiteral("shots_%1").arg(++databases);
        server.createDatabase(database);
        // Extra configuration lines whose [library] section names this database's URL and the
        // server's password file.
        const auto lines = QStringLiteral("\n[library]\ndatabase_url=%1\npassword_file=%2\n")
                               .arg(server.url(database), server.passwordFile());
        test::Station station({.cameraLines = lines,
                               .prepare =
                                   [mode](ServiceContainer& c) {
                                       test::runTask(c.read(settingsControllerProvider).setThemeMode(mode));
                                   },
                               .signInWith = allAppPermissions});
        auto& c = station.container();
        // Clips of this desk lie in its library folder; the other desks' clips on their own disks.
        const QString here = station.profile().file(QStringLiteral("library"));
        QDir().mkpath(here);
        auto& repository = c.read(recordingRepositoryProvider);
        const QStringList stations{QStringLiteral("โต๊ะแพ็ก 1"), QStringLiteral("โต๊ะแพ็ก 2"), QStringLiteral("โต๊ะแพ็ก 3")};
        // Nine clips spread round-robin over three station names. Only i = 0, 3 and 6 belong to
        // this desk.
        for (int i = 0; i < 9; ++i) {
            const auto& name = stations[i % 3];
            const bool mine = i % 3 == 0;
            // This desk's clips sit in its profile library folder. The others point at another
            // desk's mount, for example i = 5 gives /mnt/desk-3/library/clip-5.mp4, which is never
            // created.
            const QString path = mine ? QDir(here).filePath(QStringLiteral("clip-%1.mp4").arg(i))
                                      : QStringLiteral("/mnt/desk-%1/library/clip-%2.mp4").arg(i % 3 + 1).arg(i);
            // Only this desk's clips get a small file on disk, so only they exist locally.
            if (mine) {
                QFile file(path);
                if (file.open(QIODevice::WriteOnly)) file.write("clip");
            }
            test::runTask(repository.insert(sharedClip(i, name, path)));
        }
        auto& app = station.app();
        app.resize(1280, 800);
        app.router().go(QStringLiteral("/recordings"));
        auto& recent = c.read(recentRecordingsProvider);
        // Forces the recent list to reload so the nine inserted rows appear. The wait then holds
        // until that load ends.
        recent.invalidate();
        test::waitUntil([&] { return !recent.state().isLoading(); });
        // May be null; the filter and action shots below are skipped in that case.
        auto* screen = app.findChild<RecordingsScreen*>();
        const auto suffix = mode == AppThemeModePreference::dark ? QStringLiteral("dark") : QStringLiteral("light");
        // Saves under name_suffix, for example recordings_shared_station_light.png.
        const auto save = [&](const QString& name) {
            // The files of the page are looked at off the UI thread: let the answer arrive.
            QTest::qWait(300);
            QApplication::processEvents();
            const auto path = QDir(outDir).filePath(name + u'_' + suffix + QStringLiteral(".png"));
            if (!app.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::printf("%s\n", qPrintable(path));
        };
        save(QStringLiteral("recordings_shared"));
        if (screen) {
            auto* box = screen->stationBox();
            // setCurrentIndex alone does not emit activated, so the signal is emitted by hand for
            // the screen to apply the station filter.
            box->setCurrentIndex(2);
            Q_EMIT box->activated(2);
            save(QStringLiteral("recordings_shared_station"));
            // Returns the filter to entry 0 before looking for a card, so clips of every station
            // are listed again.
            box->setCurrentIndex(0);
            Q_EMIT box->activated(0);
            // A file action on a clip another desk keeps.
            for (auto* card : screen->cards()) {
                if (card->recording().stationName != stations[0]) {
                    card->button(RecordingCard::Action::play)->click();
                    break;
                }
            }
            save(QStringLiteral("recordings_shared_unreachable_action"));
        }
    }
}
