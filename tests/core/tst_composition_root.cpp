/*
 * Tests startup through CompositionRoot and StartupWindow against a throwaway profile. A first
 * start on an empty profile yields default settings, an open database at the expected schema
 * version and a titled window. A preferences store slower than the wait limit puts the window in
 * its failed face with the timeout text, until Retry starts a fresh run that reaches ready. A
 * corrupt database file surfaces its own error rather than the timeout. Every test builds its
 * Options through optionsFor, so the profile's folders and a quiet logger are used.
 */
#include "app/app_root.h"
#include "app/startup/startup_window.h"
#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "core/platform/preferences_store.h"
#include "app/wiring/core_providers.h"
#include "app/wiring/settings_providers.h"
#include "features/settings/domain/settings_controller.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <SQLiteCpp/Database.h>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// A preferences store that answers only after `delay`.
QCoro::Task<std::shared_ptr<PreferencesStore>> slowPreferences(AppFolders folders, std::chrono::milliseconds delay) {
    // The store is opened only after the single-shot timer fires, so a caller's wait limit can run
    // out first; with a 0ms delay the coroutine still suspends once before opening.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
    // The path comes from CompositionRoot::preferencesFilePath, so the slow store reads the same
    // file a normal start would.
    auto open = PreferencesStore::open(CompositionRoot::preferencesFilePath(folders));
    co_return co_await std::move(open);
}

// Only the folders and the logger factory are set and every other option keeps its default, so a
// test changes just the field it exercises, such as waitLimit or openPreferences.
CompositionRoot::Options optionsFor(const test::TempProfile& profile) {
    CompositionRoot::Options options;
    options.folders = profile.folders();
    options.createLogger = [] { return std::make_shared<AppLogger>(AppLogger::Options{false}); };
    return options;
}

} // namespace

class TestCompositionRoot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Test mode keeps QStandardPaths away from the user's real folders; the environment variable
    // is fixed before any test starts.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("CORVANTA_CONFIG", "");
    }

    void firstStartOnAnEmptyProfile() {
        test::TempProfile profile;
        // runTask drives initialize() to completion; the result carries both the service container
        // and the app window checked below.
        auto result = test::runTask(CompositionRoot(optionsFor(profile)).initialize());
        auto& container = *result.container;
        QCOMPARE(container.read(initialSettingsProvider), defaultAppSettings());
        QCOMPARE(container.read(settingsControllerProvider).state(), defaultAppSettings());
        QVERIFY(container.read(appDatabaseProvider).isOpen());
        // The database is reopened read-only by SQLiteCpp at the path the container reports, so
        // the schema version is read from disk and not through the app's own connection.
        SQLite::Database db(container.read(appDatabaseProvider).databasePath().toStdString(), SQLite::OPEN_READONLY);
        QCOMPARE(db.execAndGet("PRAGMA user_version").getInt(), 7);
        QCOMPARE(result.app->windowTitle(), QStringLiteral("Corvanta"));
    }

    // With waitLimit at 100ms, the first store needs 1500ms and so times out; Retry then starts a
    // second run whose store answers at 0ms. runs counts the calls to openPreferences and ends at
    // 2, showing Retry opened preferences again rather than reusing the first attempt.
    void slowPreferencesShowTheTimeoutAndRetryStartsAnew() {
        test::TempProfile profile;
        auto options = optionsFor(profile);
        options.waitLimit = 100ms;
        int runs = 0;
        options.openPreferences = [&runs](const AppFolders& folders) {
            // The first run's store answers far too late; the retried run's store answers at once.
            return slowPreferences(folders, runs++ == 0 ? 1500ms : 0ms);
        };
        // Constructing the window starts a run, so it is already in the running face on the next
        // check.
        StartupWindow view(options);
        QCOMPARE(view.face(), StartupWindow::Face::running);
        QVERIFY(test::waitUntil([&] { return view.face() != StartupWindow::Face::running; }));
        QCOMPARE(view.face(), StartupWindow::Face::failed);
        QCOMPARE(view.errorText(), QStringLiteral("การโหลดการตั้งค่า ใช้เวลานานเกินไป"));
        // A failed run leaves no container behind.
        QVERIFY(view.container() == nullptr);

        QTest::mouseClick(view.retryButton(), Qt::LeftButton);
        QCOMPARE(view.face(), StartupWindow::Face::running);
        QVERIFY(test::waitUntil([&] { return view.face() == StartupWindow::Face::ready; }));
        QCOMPARE(runs, 2);
        QVERIFY(view.container() != nullptr);
        QCOMPARE(view.windowTitle(), QStringLiteral("Corvanta"));
        // The late answer of the first run changes nothing.
        QTest::qWait(1600);
        QCOMPARE(view.face(), StartupWindow::Face::ready);
    }

    void databaseFailureShowsItsOwnError() {
        test::TempProfile profile;
        // Text is planted where the database is expected, so opening fails on its content and not
        // by timeout; the checks below require the database's error and rule out the timeout
        // message.
        const auto dbPath = profile.folders().applicationSupport + "/velmora/database/velmora.db";
        QVERIFY(QDir().mkpath(QFileInfo(dbPath).absolutePath()));
        QFile junk(dbPath);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray("not a database at all ").repeated(64));
        junk.close();

        StartupWindow view(optionsFor(profile));
        QVERIFY(test::waitUntil([&] { return view.face() == StartupWindow::Face::failed; }));
        // QVERIFY2 prints the actual error text if the check fails.
        QVERIFY2(view.errorText().contains(QStringLiteral("not a database")), qPrintable(view.errorText()));
        QVERIFY(!view.errorText().contains(QStringLiteral("ใช้เวลานานเกินไป")));
    }
};

QTEST_MAIN(TestCompositionRoot)
#include "tst_composition_root.moc"
