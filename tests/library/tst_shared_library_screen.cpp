// The library screen over the shared registry on a real PostgreSQL server: another station's rows
// arrive without reloading the list, the station filter, and clips this desk cannot reach.
#include "app/wiring/screen_services.h"
#include "core/async/clock.h"
#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "app/wiring/auth_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "features/library/data/postgres_recording_repository.h"
#include "features/library/data/recording_file_service.h"
#include "features/library/data/recordings_schema.h"
#include "features/library/domain/recent_recordings.h"
#include "features/library/domain/recording_registry_events.h"
#include "features/library/domain/recording_repository.h"
#include "features/library/presentation/recording_card.h"
#include "features/library/presentation/recordings_screen.h"
#include "features/library/presentation/recordings_toolbars.h"
#include "app/wiring/library_providers.h"
#include "support/account_fixture.h"
#include "support/postgres_server.h"
#include "support/registry_desk.h"
#include "support/recording_desktop_shell.h"
#include "support/recording_samples.h"
#include "support/run_task.h"
#include "support/test_container.h"
#include "ui/widgets/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using namespace corvanta;
using Action = RecordingCard::Action;

namespace {

const QString kPassword = QStringLiteral("shared-pw-1");

// A row of `tracking` whose clip lies at `path`, finished `minute` minutes after 9:00.
Recording clip(const QString& tracking, int minute, const QString& path) {
    Recording r = test::sample(QStringLiteral("uuid-") + tracking, test::at(6, 2, 9, minute));
    r.trackingNumber = tracking;
    r.localPath = path;
    return r;
}

// This desk: the whole container configured for the registry, an operator signed in, the library
// screen open; the desktop shell records what it is asked to open.
struct Desk {
    test::AccountFixture accounts;
    test::TempProfile profile;
    // The test and the injected RecordingFileService share this one shell, so the test can read
    // every open request the screen's file actions make.
    std::shared_ptr<test::RecordingDesktopShell> shell = std::make_shared<test::RecordingDesktopShell>();
    std::unique_ptr<test::TestContainer> station;
    std::unique_ptr<RecordingsScreen> screen;

    // Stores the account first, then overrides the user repository and the file service before the
    // container is built, since overrides only take effect at construction. The config points the
    // library at the given registry URL and password file. The station name set here is what the
    // filter and the card lines show for this desk's rows. Sign-in waits for the auth controller
    // to initialize and aborts the whole run if refused, because every test needs a signed-in
    // operator.
    Desk(const QString& url, const QString& passwordFile) {
        accounts.store({test::AccountFixture::account(QStringLiteral("packer"), kPassword, allAppPermissions)});
        ServiceContainer::Overrides overrides;
        overrides.set(userRepositoryProvider, std::shared_ptr<UserRepository>(accounts.repository))
            .set(recordingFileServiceProvider,
                 std::make_shared<RecordingFileService>(shell, std::make_shared<SystemClock>()));
        auto config = test::TestContainer::simulatedCamera();
        config.libraryDatabaseUrl = url;
        config.libraryPasswordFile = passwordFile;
        auto settings = defaultAppSettings();
        settings.stationName = QStringLiteral("โต๊ะ 1");
        station = std::make_unique<test::TestContainer>(
            profile, test::TestContainer::Setup{.settings = settings, .config = config, .overrides = std::move(overrides)});
        auto& auth = services().read(authControllerProvider);
        test::waitUntil([&] { return auth.state().initialized; });
        if (!test::runTask(auth.signIn(QStringLiteral("packer"), kPassword))) qFatal("sign-in refused");
    }
    // Destroys the screen before shutting the container down, so no widget still refers to
    // services that shutdown releases.
    ~Desk() {
        screen.reset();
        station->shutdown();
    }

    [[nodiscard]] ServiceContainer& services() const { return *station->container; }
    [[nodiscard]] RecentRecordings& recent() const { return services().read(recentRecordingsProvider); }
    // The reference dynamic_cast throws std::bad_cast if the configured repository is not the
    // Postgres one, so a wrong wiring fails loudly rather than testing another store.
    [[nodiscard]] PostgresRecordingRepository& registry() const {
        return dynamic_cast<PostgresRecordingRepository&>(services().read(recordingRepositoryProvider));
    }

    // Returns only once the first load has finished and the registry is listening. Rows another
    // desk inserts after this point must then arrive as registry events, which is what the tests
    // check. processEvents lets the screen build its cards from the loaded state.
    RecordingsScreen& open() {
        screen = std::make_unique<RecordingsScreen>(recordingsScreenServices(services()));
        screen->resize(1200, 800);
        screen->show();
        if (!test::waitUntil([&] { return !recent().state().isLoading() && registry().isListening(); }))
            qFatal("the library did not load");
        QApplication::processEvents();
        return *screen;
    }

    // Tracking numbers in the order the cards are shown, which is the order the tests compare
    // against.
    [[nodiscard]] QStringList shownTrackings() const {
        QStringList trackings;
        for (auto* card : screen->cards()) trackings << card->recording().trackingNumber;
        return trackings;
    }
    // Returns nullptr when no card matches; the tests dereference the result directly, so they
    // rely on the card being present.
    [[nodiscard]] RecordingCard* card(const QString& tracking) const {
        for (auto* c : screen->cards()) {
            if (c->recording().trackingNumber == tracking) return c;
        }
        return nullptr;
    }
};

} // namespace

// One PostgreSQL server serves the whole test case; init() gives each test a fresh database on it,
// and desk() builds a desk against that database.
class TestSharedLibraryScreen : public QObject {
    Q_OBJECT

    test::RegistryServer m_registry{QStringLiteral("screen_")};

    RegistryConnectionSettings settings() const { return m_registry.settings(); }
    std::unique_ptr<Desk> desk() {
        return std::make_unique<Desk>(m_registry.server->url(m_registry.database), m_registry.server->passwordFile());
    }

private Q_SLOTS:
    // Test mode sends standard paths to test locations. A non-empty error from starting the server
    // fails the case with that message.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        const auto error = m_registry.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    void cleanupTestCase() { m_registry.server.reset(); }
    void init() { m_registry.freshDatabase(); }
    // Clears the dialog answerer a test may have installed, so a later test's dialogs are not
    // auto-rejected.
    void cleanup() { setDialogAnswerer({}); }

    // New, changed and trashed rows of another station reach the open list in place, and the list
    // is never loaded again for them (no loading state on the way).
    void anotherStationsChangesArriveWithoutAReload() {
        auto here = desk();
        test::runTask(here->registry().insert(clip(QStringLiteral("TH-OLD"), 0, QStringLiteral("/x/old.mp4"))));
        test::runTask(here->registry().insert(clip(QStringLiteral("TH-NEW"), 20, QStringLiteral("/x/new.mp4"))));
        auto& screen = here->open();
        QCOMPARE(here->shownTrackings(), QStringList({"TH-NEW", "TH-OLD"}));

        // The flag stays set once any change notification finds the list loading; one loading
        // state on the way fails the test.
        bool reloaded = false;
        connect(&here->recent(), &ControllerBase::changed, this,
                [&] { reloaded = reloaded || here->recent().state().isLoading(); });
        // A second desk with its own station name on the same registry. Its rows come in through
        // the registry, not through this desk's repository.
        test::RegistryDesk other(QStringLiteral("โต๊ะ 2"), settings());
        test::runTask(other.repository->start());
        test::runTask(other.repository->insert(clip(QStringLiteral("TH-MID"), 10, QStringLiteral("/x/mid.mp4"))));
        // Waits because the row arrives asynchronously. Minute 10 places TH-MID between TH-NEW
        // (20) and TH-OLD (0).
        QVERIFY(test::waitUntil([&] { return here->shownTrackings().size() == 3; }));
        QCOMPARE(here->shownTrackings(), QStringList({"TH-NEW", "TH-MID", "TH-OLD"}));
        // The card's second line ends with the other desk's station label, so the row carries the
        // station it came from.
        QVERIFY(here->card(QStringLiteral("TH-MID"))->lines().at(1).endsWith(QStringLiteral("สถานี โต๊ะ 2")));

        // A status change made by the other desk updates this card in place.
        test::runTask(other.repository->markUploadFailed(QStringLiteral("uuid-TH-OLD"), QStringLiteral("no network")));
        QVERIFY(test::waitUntil(
            [&] { return here->card(QStringLiteral("TH-OLD"))->recording().syncStatus == SyncStatus::failed; }));
        // A soft delete made elsewhere removes the card without a reload.
        test::runTask(other.repository->softDelete(QStringLiteral("uuid-TH-NEW"), QStringLiteral("/x/.trash/new.mp4")));
        QVERIFY(test::waitUntil([&] { return here->shownTrackings() == QStringList({"TH-MID", "TH-OLD"}); }));
        QVERIFY(!reloaded);
        QCOMPARE(screen.face(), RecordingsScreen::Face::loaded);
    }

    // The stations in the list are offered; choosing one shows its rows only.
    void theStationFilterShowsOneStationsRows() {
        auto here = desk();
        test::RegistryDesk other(QStringLiteral("โต๊ะ 2"), settings());
        test::runTask(other.repository->start());
        // Inserts alternate between the desks at minutes 1, 2 and 3, so each station's rows are
        // interleaved in the full list.
        test::runTask(here->registry().insert(clip(QStringLiteral("TH-A1"), 1, QStringLiteral("/x/a1.mp4"))));
        test::runTask(other.repository->insert(clip(QStringLiteral("TH-B1"), 2, QStringLiteral("/x/b1.mp4"))));
        test::runTask(here->registry().insert(clip(QStringLiteral("TH-A2"), 3, QStringLiteral("/x/a2.mp4"))));
        auto& screen = here->open();
        auto* box = screen.stationBox();
        QVERIFY(box->isVisible());
        QStringList offered;
        for (int i = 0; i < box->count(); ++i) offered << box->itemText(i);
        // The all-stations entry comes first, then each station that has rows.
        QCOMPARE(offered, QStringList({RecordingsScreen::allStationsText, "โต๊ะ 1", "โต๊ะ 2"}));

        // setCurrentIndex does not emit activated, which QComboBox emits only for user choices, so
        // each choice emits it by hand. Index 2 is the second desk.
        box->setCurrentIndex(2);
        Q_EMIT box->activated(2);
        QCOMPARE(here->shownTrackings(), QStringList({"TH-B1"}));
        box->setCurrentIndex(1);
        Q_EMIT box->activated(1);
        // Index 1 is this desk: TH-A2 at minute 3 above TH-A1 at minute 1.
        QCOMPARE(here->shownTrackings(), QStringList({"TH-A2", "TH-A1"}));
        // A search keeps to the chosen station.
        screen.searchField()->setText(QStringLiteral("th-"));
        // The search text would match every row's tracking number, yet the list still holds only
        // the chosen station's rows.
        QCOMPARE(here->shownTrackings(), QStringList({"TH-A2", "TH-A1"}));
        box->setCurrentIndex(0);
        Q_EMIT box->activated(0);
        // Back to all stations: all three rows in minute order 3, 2, 1.
        QCOMPARE(here->shownTrackings(), QStringList({"TH-A2", "TH-B1", "TH-A1"}));
    }

    // A clip whose file this desk cannot reach says so on its card; the file actions say so too and
    // start nothing, while the reachable clip beside it plays.
    void aClipOutOfReachSaysSoAndStartsNothing() {
        auto here = desk();
        // A real file inside the profile gives this desk one reachable clip.
        const QString reachable = here->profile.file(QStringLiteral("library/TH-HERE/TH-HERE.mp4"));
        QDir().mkpath(QFileInfo(reachable).absolutePath());
        {
            QFile file(reachable);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("clip");
        }
        // A path on a mount that does not exist on this machine.
        const QString elsewhere = QStringLiteral("/mnt/desk-2-not-mounted/TH-AWAY.mp4");
        test::runTask(here->registry().insert(clip(QStringLiteral("TH-HERE"), 2, reachable)));
        test::RegistryDesk other(QStringLiteral("โต๊ะ 2"), settings());
        test::runTask(other.repository->start());
        test::runTask(other.repository->insert(clip(QStringLiteral("TH-AWAY"), 1, elsewhere)));
        auto& screen = here->open();
        QCOMPARE(screen.face(), RecordingsScreen::Face::loaded);
        // TH-HERE at minute 2 shows above TH-AWAY at minute 1.
        QCOMPARE(here->shownTrackings(), QStringList({"TH-HERE", "TH-AWAY"}));
        // Waits because the unreachable note can appear after the list has already loaded.
        QVERIFY(test::waitUntil([&] { return here->card(QStringLiteral("TH-AWAY"))->lines().contains(unreachableFileText); }));
        QVERIFY(!here->card(QStringLiteral("TH-HERE"))->lines().contains(unreachableFileText));

        int dialogs = 0;
        // Any dialog is counted and rejected; the count must stay zero, since unreachable clips
        // must not even ask.
        setDialogAnswerer([&](QDialog& dialog) {
            ++dialogs;
            dialog.reject();
        });
        // Each file action on the unreachable card shows the same message instead of acting.
        for (const auto action : {Action::play, Action::share, Action::remove, Action::compress, Action::queueUpload}) {
            here->card(QStringLiteral("TH-AWAY"))->button(action)->click();
            QApplication::processEvents();
            QCOMPARE(screen.messageText(), unreachableFileText);
        }
        // A selection holding such a clip starts nothing either.
        here->card(QStringLiteral("TH-HERE"))->selectBox()->click();
        here->card(QStringLiteral("TH-AWAY"))->selectBox()->click();
        QCOMPARE(screen.selectedIds().size(), 2);
        for (const auto& request : {&BulkToolbar::deleteRequested, &BulkToolbar::compressRequested,
                                    &BulkToolbar::uploadRequested}) {
            // Each entry is a pointer to a BulkToolbar signal member, emitted on the screen's
            // toolbar as if the user had pressed it.
            Q_EMIT(screen.bulk()->*request)();
            QApplication::processEvents();
            QCOMPARE(screen.messageText(), unreachableFileText);
        }
        // No dialog, no shell request and no change to the list: nothing was started.
        QCOMPARE(dialogs, 0);
        QVERIFY(here->shell->requests.empty());
        QCOMPARE(here->shownTrackings(), QStringList({"TH-HERE", "TH-AWAY"}));

        // The reachable clip still plays. Its request reaches the shell asynchronously, hence the
        // wait, and names the real file.
        here->card(QStringLiteral("TH-HERE"))->button(Action::play)->click();
        QVERIFY(test::waitUntil([&] { return !here->shell->requests.empty(); }));
        QCOMPARE(here->shell->requests.front().operation, QStringLiteral("openFile"));
        QCOMPARE(here->shell->requests.front().path, reachable);
    }
};

QTEST_MAIN(TestSharedLibraryScreen)
#include "tst_shared_library_screen.moc"
