/*
 * Tests how SettingsController publishes, stores and reschedules settings, using a preferences
 * file inside a temporary profile. Each test builds a Fixture: it opens the preferences store,
 * wraps it in the shared-preferences repository and builds a controller whose schedule callback
 * records every record it is given in `scheduled`. Setters run through `test::runTask`. Results
 * are checked against the controller's state and against a fresh decode of the file on disk. Write
 * hooks on the store slow writes down, so the tests can check what is visible while a save is
 * still pending.
 */
#include "core/logging/app_logger.h"
#include "core/platform/preferences_store.h"
#include "features/settings/domain/settings_controller.h"
#include "features/settings/data/settings_repository.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

using namespace corvanta;

namespace {

// Members are initialised in declaration order, and that order is needed: `preferences` uses
// `profile.file`, `repository` needs both store and logger, and the controller's callback captures
// `this` to push into `scheduled`, which is declared before it.
struct Fixture {
    test::TempProfile profile;
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>(AppLogger::Options{false});
    std::shared_ptr<PreferencesStore> preferences =
        test::runTask(PreferencesStore::open(profile.file("prefs.ini")));
    SharedPreferencesSettingsRepository repository{preferences, logger};
    std::vector<AppSettings> scheduled;
    SettingsController controller{repository, defaultAppSettings(), [this](const AppSettings& s) -> QCoro::Task<> {
                                      scheduled.push_back(s);
                                      co_return;
                                  }};

    // What a fresh start would read from the file.
    AppSettings storedOnDisk() const {
        // Reads the INI file with its own QSettings rather than through the store, so the result
        // is what a fresh start would find on disk under `preferences/app_settings`.
        QSettings file(profile.file("prefs.ini"), QSettings::IniFormat);
        return SharedPreferencesSettingsRepository::decode(file.value("preferences/app_settings").toString());
    }
};

// Loads defaults and fails every save with FileSystemError. The unreachable `co_return` makes
// `save` a coroutine, so the exception travels in the returned task and is raised where that task
// is awaited, not at the call.
class FailingRepository final : public SettingsRepository {
public:
    QCoro::Task<AppSettings> load() override { co_return defaultAppSettings(); }
    QCoro::Task<AppSettings> save(AppSettings) override {
        throw FileSystemError(QStringLiteral("disk full"));
        co_return AppSettings{};
    }
};

} // namespace

class TestSettingsController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Points QStandardPaths at test locations for the whole run, so the controller and store never
    // touch the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void generalSettingsAreTrimmedAndOnlyGivenFieldsChange() {
        Fixture f;
        // Only the shop name is given; the surrounding spaces and the tab are trimmed, and the
        // station name keeps its default `Packing-01`.
        test::runTask(f.controller.setGeneralSettings({.shopName = QStringLiteral("  ร้านดี  \t")}));
        QCOMPARE(f.controller.state().shopName, QStringLiteral("ร้านดี"));
        QCOMPARE(f.controller.state().stationName, QStringLiteral("Packing-01"));
        QCOMPARE(f.storedOnDisk(), f.controller.state());
    }

    void cameraSettingsChangeOnlyWhatIsGiven() {
        Fixture f;
        // Only `cameraFps` is given, so the whole record must equal the defaults with that one
        // field replaced.
        test::runTask(f.controller.setCameraSettings({.cameraFps = 25}));
        QCOMPARE(f.controller.state(), defaultAppSettings().copyWith({.cameraFps = 25}));
    }

    void publishesBeforeItStores() {
        Fixture f;
        // Every write now waits 200 ms first. The setter's task runs until it suspends on the
        // save, so the assertions below see the state before any write has finished.
        f.preferences->setBeforeWriteHook([](const QString&) { QThread::msleep(200); });
        QSignalSpy changed(&f.controller, &ControllerBase::changed);
        auto operation = f.controller.setThemeMode(AppThemeModePreference::dark);
        // Observers already see the new record while the write is still on its way.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.controller.state().themeMode, AppThemeModePreference::dark);
        // Scheduling waits for the save to finish, so nothing has been scheduled yet.
        QVERIFY(f.scheduled.empty());
        test::runTask(std::move(operation));
        QCOMPARE(f.storedOnDisk().themeMode, AppThemeModePreference::dark);
    }

    void slowFirstSaveNeverOverwritesALaterOne() {
        Fixture f;
        int writes = 0;
        // Only the first write through the store is delayed, by 300 ms. The later writes run at
        // once, so the first operation's write can finish after the second one's.
        f.preferences->setBeforeWriteHook([&writes](const QString&) {
            if (writes++ == 0) QThread::msleep(300);
        });
        auto first = f.controller.setGeneralSettings({.shopName = QStringLiteral("first")});
        auto second = f.controller.setGeneralSettings({.stationName = QStringLiteral("Desk-2")});
        // The second operation starts from the record the first published.
        QCOMPARE(f.controller.state().shopName, QStringLiteral("first"));
        QCOMPARE(f.controller.state().stationName, QStringLiteral("Desk-2"));
        // The second operation is awaited first. The file must still end up equal to the combined
        // state, not to the first operation's older snapshot.
        test::runTask(std::move(second));
        test::runTask(std::move(first));
        QCOMPARE(f.storedOnDisk(), f.controller.state());
    }

    void scheduleIsReappliedExceptForCompression() {
        Fixture f;
        // A compression change is stored but is not passed to the schedule callback.
        test::runTask(f.controller.setCompressionSettings(CompressionSettings{}.copyWith({.targetSizeMb = 10})));
        QVERIFY(f.scheduled.empty());
        test::runTask(f.controller.setThemeMode(AppThemeModePreference::light));
        test::runTask(f.controller.setVideoAutoDeleteSettings({.enabled = true, .hour = 4}));
        test::runTask(f.controller.setStorageFolder(QStringLiteral("/srv/clips")));
        test::runTask(f.controller.setScaleSettings(ScaleSettings{}.copyWith({.baudRate = 4800})));
        // Four reschedules, one for each non-compression setter, in call order. The last one
        // carries the current record.
        QCOMPARE(f.scheduled.size(), std::size_t(4));
        QCOMPARE(f.scheduled.back(), f.controller.state());
        QVERIFY(f.scheduled[1].videoAutoDeleteEnabled);
        QCOMPARE(f.scheduled[1].videoAutoDeleteHour, 4);
        // The minute was not given, so it keeps 0 next to the given hour 4.
        QCOMPARE(f.scheduled[1].videoAutoDeleteMinute, 0);
        QCOMPARE(f.controller.state().compressionSettings.targetSizeMb, 10);
    }

    void controllerGoneDuringASaveIsNotTouched() {
        test::TempProfile profile;
        auto logger = std::make_shared<AppLogger>(AppLogger::Options{false});
        auto preferences = test::runTask(PreferencesStore::open(profile.file("prefs.ini")));
        SharedPreferencesSettingsRepository repository(preferences, logger);
        int scheduled = 0;
        auto controller = std::make_unique<SettingsController>(repository, defaultAppSettings(),
                                                               [&](const AppSettings&) -> QCoro::Task<> {
                                                                   ++scheduled;
                                                                   co_return;
                                                               });
        // The 150 ms delay leaves the save pending while the controller is destroyed on the next
        // line.
        preferences->setBeforeWriteHook([](const QString&) { QThread::msleep(150); });
        auto operation = controller->setThemeMode(AppThemeModePreference::dark);
        controller.reset(); // the container goes away while the write is on its way
        test::runTask(std::move(operation));
        // After the controller is gone, finishing its save must not run the schedule callback.
        QCOMPARE(scheduled, 0);
    }

    void failedSaveKeepsThePublishedRecordAndSkipsTheSchedule() {
        FailingRepository repository;
        int scheduled = 0;
        SettingsController controller(repository, defaultAppSettings(), [&](const AppSettings&) -> QCoro::Task<> {
            ++scheduled;
            co_return;
        });
        QVERIFY_THROWS_EXCEPTION(FileSystemError,
                                 test::runTask(controller.setThemeMode(AppThemeModePreference::dark)));
        // The new theme was published before the save failed and stays in the state. The schedule
        // callback never runs because the save did not succeed.
        QCOMPARE(controller.state().themeMode, AppThemeModePreference::dark);
        QCOMPARE(scheduled, 0);
    }
};

// A core application without widgets is enough, because no test here creates a widget.
QTEST_GUILESS_MAIN(TestSettingsController)
#include "tst_settings_controller.moc"
