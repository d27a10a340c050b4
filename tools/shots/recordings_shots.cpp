/*
 * Renders the recordings library pages to PNG files in outDir, each scenario on its own signed-in
 * LibraryStation seeded with a given number of rows. The empty library is shot once, in the light
 * theme. A 120-row library is shot on page 3 with two cards selected in both themes. The light
 * pass then goes on to filters, a filter with no match, each dialog the page opens, and a narrow
 * window. A six-row library finally shows a compression in progress and the state after it is
 * cancelled.
 */
#include "recordings_shots.h"

#include "app/router.h"
#include "app/app_root.h"
#include "app/wiring/core_providers.h"
#include "app/wiring/compression_providers.h"
#include "features/compression/domain/compression_controller.h"
#include "features/library/domain/recent_recordings.h"
#include "features/library/domain/recording_repository.h"
#include "features/library/presentation/recording_card.h"
#include "features/library/presentation/recordings_dialogs.h"
#include "features/library/presentation/recordings_screen.h"
#include "features/library/presentation/recordings_toolbars.h"
#include "app/wiring/library_providers.h"
#include "features/settings/domain/settings_controller.h"
#include "app/wiring/settings_providers.h"
#include "support/library_rows.h"
#include "support/media.h"
#include "support/run_task.h"
#include "support/station.h"
#include "ui/widgets/calendar_dialog.h"
#include "ui/widgets/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cstdio>

namespace corvanta::shots {

namespace {

// Works like main's save but takes the folder explicitly: events are processed, <name>.png is
// written, and its path is printed even when the write failed.
void save(QWidget& widget, const QString& outDir, const QString& name) {
    QApplication::processEvents();
    const auto path = QDir(outDir).filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
}

// A signed-in station on "/recordings" over `rows` seeded clips.
struct LibraryStation : test::Station {
    LibraryStation(int rows, AppThemeModePreference mode, QSize size = {1280, 800})
        : test::Station({.size = size,
                         .prepare =
                             [rows, mode](ServiceContainer& c) {
                                 test::runTask(c.read(settingsControllerProvider).setThemeMode(mode));
                                 // With zero rows nothing is seeded, which gives the empty page.
                                 // Otherwise rows are seeded with the current time and a folder
                                 // under the temp path.
                                 if (rows > 0)
                                     test::seedLibrary(c.read(appDatabaseProvider), rows, QDateTime::currentDateTime(),
                                                       QDir::tempPath() + QStringLiteral("/คลังวิดีโอ"));
                             },
                         .signInWith = allAppPermissions}) {
        app().router().go(QStringLiteral("/recordings"));
        QApplication::processEvents();
        // Waits for the page to exist and leave its loading face, then for the recent-recordings
        // state to stop loading, so no shot catches a half-filled list.
        test::waitUntil([&] { return screen() && screen()->face() != RecordingsScreen::Face::loading; });
        test::waitUntil([&] { return !container().read(recentRecordingsProvider).state().isLoading(); });
        QApplication::processEvents();
    }
    [[nodiscard]] RecordingsScreen* screen() const { return app().screen<RecordingsScreen>(); }
};

} // namespace

void recordingsScreens(const QString& outDir) {
    {
        LibraryStation station(0, AppThemeModePreference::light);
        save(station.app(), outDir, QStringLiteral("recordings_empty_light"));
    }
    for (const auto mode : {AppThemeModePreference::light, AppThemeModePreference::dark}) {
        LibraryStation station(120, mode);
        const auto theme = mode == AppThemeModePreference::dark ? QStringLiteral("dark") : QStringLiteral("light");
        auto* screen = station.screen();
        QTest::mouseClick(screen->pagination()->pageButton(3), Qt::LeftButton);
        // Cards 1 and 2 are the second and third cards on page 3, so that page is shot with two
        // selected.
        screen->cards().at(1)->selectBox()->click();
        screen->cards().at(2)->selectBox()->click();
        save(station.app(), outDir, QStringLiteral("recordings_page3_") + theme);
        // The dark pass ends after its page-3 shot; everything after this runs only in the light
        // theme.
        if (mode == AppThemeModePreference::dark) continue;

        // Filters on: a text, the day of today and compressed only.
        QTest::keyClicks(screen->searchField(), QStringLiteral("TH1000001"));
        // Every dialog is accepted, so the date dialog opened next closes with a date chosen,
        // which the wait below checks.
        setDialogAnswerer([](QDialog& dialog) { dialog.accept(); });
        QTest::mouseClick(screen->dateButton(), Qt::LeftButton);
        test::waitUntil([&] { return screen->filter().selectedDate.has_value(); });
        QTest::mouseClick(screen->compressedChip(), Qt::LeftButton);
        save(station.app(), outDir, QStringLiteral("recordings_filters_light"));
        // Adding the returned chip to the other filters leaves nothing matching.
        QTest::mouseClick(screen->returnedChip(), Qt::LeftButton);
        save(station.app(), outDir, QStringLiteral("recordings_no_match_light"));

        // The three questions.
        setDialogAnswerer([&](QDialog& dialog) {
            const auto name = qobject_cast<TrashConfirmDialog*>(&dialog)   ? QStringLiteral("trash")
                              : qobject_cast<CompressDialog*>(&dialog)     ? QStringLiteral("compress")
                              : qobject_cast<UploadQueueDialog*>(&dialog)  ? QStringLiteral("upload")
                              : qobject_cast<CalendarDialog*>(&dialog)   ? QStringLiteral("date")
                                                                           : QStringLiteral("other");
            save(dialog, outDir, QStringLiteral("recordings_dialog_") + name + QStringLiteral("_light"));
            dialog.reject();
        });
        // The second clicks on both chips, together with the cleared search and the cleared date,
        // undo the filters before the dialogs are opened.
        QTest::mouseClick(screen->returnedChip(), Qt::LeftButton);
        QTest::mouseClick(screen->compressedChip(), Qt::LeftButton);
        screen->searchField()->clear();
        QTest::mouseClick(screen->clearDateButton(), Qt::LeftButton);
        QTest::mouseClick(screen->dateButton(), Qt::LeftButton);
        QTest::qWait(100);
        // The first card is selected before the bulk buttons are clicked, each of which opens one
        // of the dialogs handled above.
        screen->cards().at(0)->selectBox()->click();
        QTest::mouseClick(screen->bulk()->compressButton(), Qt::LeftButton);
        QTest::qWait(100);
        QTest::mouseClick(screen->bulk()->uploadButton(), Qt::LeftButton);
        QTest::qWait(100);
        QTest::mouseClick(screen->bulk()->deleteButton(), Qt::LeftButton);
        QTest::qWait(100);
        // An empty answerer removes the handler, so it does not act on any later dialog.
        setDialogAnswerer({});

        // The station's window is resized rather than the app widget, and the shot is named for
        // 800×720.
        station.window().resize(800, 720);
        QApplication::processEvents();
        save(station.app(), outDir, QStringLiteral("recordings_narrow_light_800x720"));
    }
    {
        // A compression that fails (its clip is gone), then one that runs on a real clip.
        LibraryStation station(6, AppThemeModePreference::light);
        auto& repository = station.container().read(recordingRepositoryProvider);
        // getRecent(10) is read over the six seeded rows; only entries 0 and 1 are used below.
        auto recordings = test::runTask(repository.getRecent(10));
        const QString clip = station.profile().file(QStringLiteral("noise.mp4"));
        test::makeClip(clip, 20, QStringLiteral("nullsrc=size=640x480:rate=30,geq=random(1)*255:128:128"), false);
        // The noise clip's path is set on the entry passed to the second enqueue. Entry 1 keeps
        // its seeded path and is compressed first, awaited for up to 60 s.
        recordings[0].localPath = clip;
        auto& compression = station.container().read(compressionControllerProvider);
        test::runTask(compression.enqueue({recordings[1]}), std::chrono::seconds(60));
        // Not awaited yet: the task keeps running while the wait below polls its job by uuid.
        auto running = compression.enqueue({recordings[0]});
        test::waitUntil(
            [&] {
                const auto job = compression.state().value(recordings[0].uuid);
                // The shot waits until the job is compressing, past 5 % progress, with a remaining
                // estimate present.
                return job.status == CompressionStatus::compressing && job.progress > 0.05 && job.remaining;
            },
            std::chrono::seconds(60));
        save(station.app(), outDir, QStringLiteral("recordings_compressing_light"));
        // Cancel is issued before the running task is awaited, and the last shot is taken after
        // that task ends.
        compression.cancel();
        test::runTask(std::move(running), std::chrono::seconds(60));
        save(station.app(), outDir, QStringLiteral("recordings_compression_failed_light"));
    }
}

} // namespace corvanta::shots
