// The daily clean-up as the rest of the program drives it: start-up plans it, and settings changes
// re-plan it through the container.
#include "features/library/data/recordings_schema.h"
#include "core/async/clock.h"
#include "app/startup/composition_root.h"
#include "app/app_root.h"
#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "core/platform/app_folders.h"
#include "core/platform/preferences_store.h"
#include "app/wiring/core_providers.h"
#include "app/wiring/library_providers.h"
#include "app/wiring/settings_providers.h"
#include "features/library/domain/recent_recordings.h"
#include "features/library/domain/recording_auto_delete_service.h"
#include "features/library/domain/recording_repository.h"
#include "features/settings/domain/settings_controller.h"
#include "features/settings/data/settings_repository.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "support/temp_profile.h"
#include "support/test_container.h"

#include <QTest>
#include <QWidget>

using namespace corvanta;

namespace {

QDateTime at(int month, int day, int hour, int minute) {
    // Every time point in these tests is on a 2025 date in local time, so planned times compare as
    // wall-clock times.
    return QDateTime(QDate(2025, month, day), QTime(hour, minute), Qt::LocalTime);
}

AppSettings cleanupAtThree() {
    // Clean-up switched on, keeping clips for 30 days, with its daily pass planned for 03:00.
    return defaultAppSettings().copyWith({.videoAutoDeleteEnabled = true,
                                          .videoAutoDeleteRetentionDays = 30,
                                          .videoAutoDeleteHour = 3,
                                          .videoAutoDeleteMinute = 0});
}

// A clip that finished on 1 May at 08:00; with the clock at 30 June and a 30-day retention, it is
// past keeping.
Recording expiredClip() {
    Recording r;
    r.uuid = QStringLiteral("expired");
    r.trackingNumber = QStringLiteral("TH1");
    r.fileName = QStringLiteral("TH1_20250501_080000.mp4");
    // The path names no real file, so the clean-up can drop the clip without touching the disk.
    r.localPath = QStringLiteral("/nonexistent/2025/05/01/TH1/TH1_20250501_080000.mp4");
    r.startedAt = at(5, 1, 7, 59);
    r.finishedAt = at(5, 1, 8, 0);
    r.fileSize = 1;
    // Sixty-four hex digits, the length of a SHA-256 digest written as text.
    r.sha256 = QString(64, u'f');
    return r;
}

} // namespace

// Each test gets a fresh profile, clock and container from init(), with the expired clip already
// stored.
class TestCleanupWiring : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProfile> m_profile;
    // The manual clock lets a test read which timers are planned, as pendingTimers(), without
    // waiting on real time.
    std::shared_ptr<test::ManualClock> m_clock;
    std::unique_ptr<test::TestContainer> m_station;
    // Borrowed from m_station and valid only between init() and cleanup().
    ServiceContainer* m_container = nullptr;

    bool expiredIsListed() {
        // The recent list has no value until its first load finishes; until then the clip counts
        // as not listed.
        const auto& value = m_container->read(recentRecordingsProvider).state().value();
        return value && std::any_of(value->begin(), value->end(), [](const Recording& r) { return r.uuid == "expired"; });
    }

private Q_SLOTS:
    void init() {
        m_profile = std::make_unique<test::TempProfile>();
        auto preferences = test::runTask(PreferencesStore::open(m_profile->file(QStringLiteral("preferences.ini"))));
        // The clock stands at 30 June 10:00, after the day's 03:00 pass time.
        m_clock = std::make_shared<test::ManualClock>(at(6, 30, 10, 0));
        // The settings go through the real preferences-backed store.
        ServiceContainer::Overrides overrides;
        // The settings repository is swapped for one over the preferences file opened just above.
        overrides.set(settingsRepositoryProvider,
                      std::shared_ptr<SettingsRepository>(std::make_shared<SharedPreferencesSettingsRepository>(
                          preferences, std::make_shared<AppLogger>(AppLogger::Options{false}))));
        m_station = std::make_unique<test::TestContainer>(
            *m_profile, test::TestContainer::Setup{.settings = cleanupAtThree(), .clock = m_clock,
                                                   .overrides = std::move(overrides)});
        m_container = m_station->container.get();
        // Stored before each test, so a pass that runs deletes it and the recent list shows the
        // difference.
        test::runTask(m_container->read(recordingRepositoryProvider).insert(expiredClip()));
    }

    void cleanup() {
        // The container is dropped before the profile whose files it works in.
        m_station.reset();
        m_container = nullptr;
        m_profile.reset();
    }

    // With clean-up at 03:00 and the time 10:00, every change that re-plans also runs a pass at once.
    void settingsChangesReplanTheCleanup_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("replans");
        QTest::newRow("camera") << "camera" << true;
        QTest::newRow("scale") << "scale" << true;
        // Only a change to the compression settings leaves the clean-up plan alone.
        QTest::newRow("compression") << "compression" << false;
        QTest::newRow("auto-delete") << "autoDelete" << true;
        QTest::newRow("general") << "general" << true;
        QTest::newRow("theme") << "theme" << true;
        QTest::newRow("storage folder") << "storageFolder" << true;
    }

    void settingsChangesReplanTheCleanup() {
        QFETCH(QString, operation);
        QFETCH(bool, replans);
        auto& controller = m_container->read(settingsControllerProvider);
        auto& service = m_container->read(recordingAutoDeleteServiceProvider);
        // Waiting for the first load makes the later "no longer listed" check mean that a pass
        // ran, not that nothing has loaded yet.
        QVERIFY(test::waitUntil([&] { return expiredIsListed(); }));

        // Each row makes one kind of change; every name not matched before falls through to the
        // storage folder.
        QCoro::Task<> change = operation == "camera"        ? controller.setCameraSettings({.cameraFps = 25})
                               : operation == "scale"       ? controller.setScaleSettings(ScaleSettings{.enabled = true})
                               : operation == "compression" ? controller.setCompressionSettings(CompressionSettings{.targetSizeMb = 10})
                               : operation == "autoDelete"  ? controller.setVideoAutoDeleteSettings({.retentionDays = 30})
                               : operation == "general"     ? controller.setGeneralSettings({.shopName = QStringLiteral(" ร้าน ")})
                               : operation == "theme"       ? controller.setThemeMode(AppThemeModePreference::dark)
                                                            : controller.setStorageFolder(QStringLiteral("/srv/clips"));
        test::runTask(std::move(change));

        if (replans) {
            // A re-planning change hands the clean-up the controller's whole settings, not only
            // the part that changed.
            QCOMPARE(service.settings(), controller.state());
            // At 30 June 10:00, today's 03:00 has passed, so exactly one timer is planned, for 1
            // July 03:00.
            QCOMPARE(m_clock->pendingTimers(), std::vector<QDateTime>{at(7, 1, 3, 0)});
            QVERIFY2(test::waitUntil([&] { return !expiredIsListed(); }),
                     "the pass ran at once and the recent list reloaded");
        } else {
            // With no re-plan, the service still holds the defaults, not the settings the
            // container was set up with.
            QCOMPARE(service.settings(), defaultAppSettings());
            QVERIFY(m_clock->pendingTimers().empty());
            // A short pause gives a pass that ran by mistake time to reload the list before the
            // clip is checked.
            QTest::qWait(30);
            QVERIFY(expiredIsListed());
        }
    }

    void shutdownCancelsThePlannedPass() {
        auto& service = m_container->read(recordingAutoDeleteServiceProvider);
        test::runTask(service.applySettings(cleanupAtThree()));
        // Applying the settings once plans a single pass.
        QCOMPARE(m_clock->pendingTimers().size(), 1u);
        // Shutting down the container takes the planned timer off the clock.
        test::runTask(m_container->shutdown());
        QVERIFY(m_clock->pendingTimers().empty());
    }

    // Start-up hands the stored settings to the clean-up before it makes the first screen.
    void startupPlansTheCleanupBeforeTheFirstScreen() {
        const auto folders = m_profile->folders();
        // The stored settings differ from the test container's, with the pass at 04:30, so the
        // first screen can only see them if start-up read the preferences file.
        const auto stored = cleanupAtThree().copyWith({.videoAutoDeleteHour = 4, .videoAutoDeleteMinute = 30});
        {
            auto preferences = test::runTask(PreferencesStore::open(CompositionRoot::preferencesFilePath(folders)));
            // The settings are stored as JSON text under the repository's own key, as the program
            // itself would leave them.
            test::runTask(preferences->setString(QLatin1String(SharedPreferencesSettingsRepository::storageKey),
                                                 stored.toJsonText()));
        }
        std::optional<AppSettings> appliedAtFirstScreen;
        std::optional<QDateTime> plannedAtFirstScreen;
        CompositionRoot::Options options;
        options.folders = folders;
        options.createLogger = [] { return std::make_shared<AppLogger>(AppLogger::Options{false}); };
        // The app-making hook runs while start-up makes the first screen, so it records what the
        // clean-up already had by then.
        options.createApp = [&](ServiceContainer& c) {
            auto& service = c.read(recordingAutoDeleteServiceProvider);
            appliedAtFirstScreen = service.settings();
            plannedAtFirstScreen = service.nextRunAt();
            return createDefaultApp(c);
        };
        auto result = test::runTask(CompositionRoot(options).initialize());

        QCOMPARE(appliedAtFirstScreen, std::optional<AppSettings>(stored));
        QVERIFY(plannedAtFirstScreen.has_value());
        QCOMPARE(plannedAtFirstScreen->time(), QTime(4, 30));
        const auto now = QDateTime::currentDateTime();
        // Start-up here runs on the real clock, so the planned pass must fall within the next day,
        // with a few seconds allowed for the time start-up takes.
        QVERIFY(*plannedAtFirstScreen > now.addSecs(-5) && *plannedAtFirstScreen <= now.addDays(1));
        test::runTask(result.container->shutdown());
    }
};

QTEST_MAIN(TestCleanupWiring)
#include "tst_cleanup_wiring.moc"
