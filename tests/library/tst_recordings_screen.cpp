// The library screen over a real database file: the station's repository, the real file service
// (moving to the trash) over a desktop shell that records what it was asked to open.
#include "app/wiring/screen_services.h"
#include "core/async/clock.h"
#include "app/router.h"
#include "app/app_root.h"
#include "app/wiring/core_providers.h"
#include "core/database/app_database.h"
#include "app/wiring/auth_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "features/library/data/recording_file_service.h"
#include "features/library/domain/recent_recordings.h"
#include "features/library/domain/recording_repository.h"
#include "features/library/presentation/recording_card.h"
#include "features/library/presentation/recordings_dialogs.h"
#include "features/library/presentation/recordings_format.h"
#include "features/library/presentation/recordings_screen.h"
#include "features/library/presentation/recordings_toolbars.h"
#include "app/wiring/library_providers.h"
#include "support/account_fixture.h"
#include "support/library_rows.h"
#include "support/recording_desktop_shell.h"
#include "support/run_task.h"
#include "support/station.h"
#include "support/test_container.h"
#include "ui/widgets/calendar_dialog.h"
#include "ui/widgets/dialogs.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using namespace corvanta;
using Action = RecordingCard::Action;

namespace {

// The one password used throughout: it is stored with the fixture account and then used to sign
// in, so the constructor's sign-in only succeeds while both use this value.
const QString kPassword = QStringLiteral("library-pw-1");

// Writes a clip file for a row made by add; the default four bytes match the fileSize of 4 that
// add stores. A file that cannot be opened ends the whole run through qFatal rather than failing
// one test.
void writeFile(const QString& path, const QByteArray& bytes = QByteArray("clip")) {
    // QFile::open does not create folders, and each clip lives in its own library/<tracking>/
    // folder, so the parent path is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

// A signed-in station's container over a throw-away profile, and the library screen on it.
struct Library {
    // Holds the account store; its repository replaces the container's user repository, so sign-in
    // sees only the account stored in the constructor.
    test::AccountFixture accounts;
    // Throw-away profile that the container is built over; library() resolves clip paths inside
    // it.
    test::TempProfile profile;
    // Shared with the real RecordingFileService, so tests read shell->requests and set
    // shell->folderNotShown to see and steer what the service asks the desktop to do.
    std::shared_ptr<test::RecordingDesktopShell> shell = std::make_shared<test::RecordingDesktopShell>();
    // Built in the constructor after the overrides are ready; services() dereferences its
    // container.
    std::unique_ptr<test::TestContainer> station;
    // Empty until open(); a second open() replaces the screen.
    std::unique_ptr<RecordingsScreen> screen;

    // Stores one account, "packer", with the given permissions, overrides the user repository and
    // the file service, builds the container, waits for the auth controller to report initialized,
    // then signs in. The default grants every permission; permissionsGateTheActions passes a
    // narrower set.
    explicit Library(AppPermissionSet permissions = allAppPermissions) {
        accounts.store({test::AccountFixture::account(QStringLiteral("packer"), kPassword, permissions)});
        ServiceContainer::Overrides overrides;
        // set() returns the overrides, so both replacements are chained onto the same object
        // before it is moved into the setup.
        overrides.set(userRepositoryProvider, std::shared_ptr<UserRepository>(accounts.repository))
            .set(recordingFileServiceProvider,
                 std::make_shared<RecordingFileService>(shell, std::make_shared<SystemClock>()));
        // Setup is filled by designated initializers: default settings plus the two overrides,
        // which the container uses instead of its own providers.
        station = std::make_unique<test::TestContainer>(
            profile, test::TestContainer::Setup{.settings = defaultAppSettings(), .overrides = std::move(overrides)});
        auto& auth = services().read(authControllerProvider);
        // Sign-in is only attempted after initialization finishes; the wait's result is not
        // checked here.
        test::waitUntil([&] { return auth.state().initialized; });
        // runTask blocks until the sign-in task completes and yields its result; a refused sign-in
        // aborts the run because every test needs a signed-in station.
        if (!test::runTask(auth.signIn(QStringLiteral("packer"), kPassword))) qFatal("sign-in refused");
    }
    // The screen was built from the container's services, so it is destroyed before the station
    // shuts those services down.
    ~Library() {
        screen.reset();
        station->shutdown();
    }

    // Every accessor below reads a provider from this container, so they are only usable between
    // construction and destruction.
    [[nodiscard]] ServiceContainer& services() const { return *station->container; }
    [[nodiscard]] RecordingRepository& repository() const { return services().read(recordingRepositoryProvider); }
    [[nodiscard]] RecentRecordings& recent() const { return services().read(recentRecordingsProvider); }
    // Absolute path of a file under the profile's library folder; library({}) gives the library
    // root itself, as seed passes it.
    [[nodiscard]] QString library(const QString& relative) const { return profile.file(QStringLiteral("library/") + relative); }

    // A row whose clip lies at library/<tracking>/<tracking>.mp4, started `minutesAgo` before now.
    Recording add(const QString& tracking, int minutesAgo, const std::function<void(Recording&)>& adjust = {}) {
        Recording r;
        r.uuid = QStringLiteral("uuid-") + tracking;
        r.trackingNumber = tracking;
        r.fileName = tracking + QStringLiteral(".mp4");
        // For "AAA1" this gives <profile>/library/AAA1/AAA1.mp4.
        r.localPath = library(tracking + u'/' + r.fileName);
        // Minutes become seconds: add("OLD1", 60 * 24 * 3) starts 259200 seconds, three days,
        // before now.
        r.startedAt = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
        r.finishedAt = r.startedAt.addSecs(30);
        r.durationSeconds = 30;
        r.fileSize = 4;
        // Sixty-four characters stand in for a hex SHA-256 and keep the column non-null;
        // aFailedLoadOffersARetry nulls this column to make the load fail.
        r.sha256 = QString(64, u'a');
        if (adjust) adjust(r);
        // The insert's result is not checked; a failed insert shows up later as a missing card.
        test::runTask(repository().insert(r));
        return r;
    }

    // Inserts count rows straight through the station's database, with now as the reference time
    // and the library root for paths. Calling it again adds rows: 350 then 50 more gives the eight
    // pages that showsAtMostSevenPageButtonsWithEllipses expects.
    void seed(int count) { test::seedLibrary(*station->database, count, QDateTime::currentDateTime(), library({})); }

    // Shows the screen at 1200×800 unless told otherwise and returns only after the first load has
    // settled, so tests can read cards at once.
    RecordingsScreen& open(QSize size = {1200, 800}) {
        screen = std::make_unique<RecordingsScreen>(recordingsScreenServices(services()));
        screen->resize(size);
        screen->show();
        settle();
        return *screen;
    }

    // The list has finished loading (after a writer's reload, too).
    void settle() const {
        // QVERIFY here fails the test and returns from settle only; the caller carries on.
        QVERIFY(test::waitUntil([&] { return !recent().state().isLoading(); }));
        // Lets the screen apply the finished state to its widgets before anything reads them.
        QApplication::processEvents();
    }

    // Tracking numbers in the order the screen holds its cards, which the tests compare as the
    // list order.
    [[nodiscard]] QStringList shownTrackings() const {
        QStringList trackings;
        for (auto* card : screen->cards()) trackings << card->recording().trackingNumber;
        return trackings;
    }

    // local_path and whether deleted_at is set, read straight from the file.
    [[nodiscard]] std::pair<QString, bool> storedRow(const QString& uuid) const {
        // Runs through the station's database and blocks until done. An unknown uuid throws "no
        // row" instead of returning a default pair.
        return test::runTask(station->database->run([uuid](SQLite::Database& db) {
            SQLite::Statement q(db, "SELECT local_path, deleted_at IS NOT NULL FROM recordings WHERE uuid = ?");
            q.bind(1, uuid.toStdString());
            if (!q.executeStep()) throw std::runtime_error("no row");
            // Column 1 is the SQL test for deleted_at, read as 0 or 1 and turned into a bool.
            return std::pair<QString, bool>(QString::fromStdString(q.getColumn(0).getString()), q.getColumn(1).getInt() != 0);
        }));
    }

    // Returns nullptr when no shown card has that tracking number; most tests dereference the
    // result directly, so a missing card crashes the test.
    [[nodiscard]] RecordingCard* card(const QString& tracking) const {
        for (auto* c : screen->cards()) {
            if (c->recording().trackingNumber == tracking) return c;
        }
        return nullptr;
    }
};

} // namespace

class TestRecordingsScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Test mode sends QStandardPaths to test locations, so nothing touches the user's real
    // folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs after every test, so a dialog answerer that captures one test's locals is never called
    // by the next.
    void cleanup() { setDialogAnswerer({}); }

    // Sizes show one decimal, in KB below 1 MiB and in MB from it: 1048575 / 1024 = 1023.999,
    // shown as 1024.0 KB. A half rounds up: 1310720 is 1.25 MiB, shown as 1.3 MB, and 256 bytes is
    // 0.25 KB, shown as 0.3 KB. Durations are mm:ss under an hour and h:mm:ss from 3600 on, so
    // 3725 = 1:02:05.
    void formatsSizesAndDurations_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0 bytes") << qint64(0) << true << "0.0 KB";
        QTest::newRow("just under 1 MiB") << qint64(1048575) << true << "1024.0 KB";
        QTest::newRow("1 MiB") << qint64(1048576) << true << "1.0 MB";
        QTest::newRow("a tie in MB rounds away from zero") << qint64(1310720) << true << "1.3 MB";
        QTest::newRow("a tie in KB rounds away from zero") << qint64(256) << true << "0.3 KB";
        QTest::newRow("24.8 MB") << qint64(26004685) << true << "24.8 MB";
        QTest::newRow("59 s") << qint64(59) << false << "00:59";
        QTest::newRow("3 min 7 s") << qint64(187) << false << "03:07";
        QTest::newRow("one hour") << qint64(3600) << false << "1:00:00";
        QTest::newRow("1:02:05") << qint64(3725) << false << "1:02:05";
        QTest::newRow("ten hours") << qint64(36000) << false << "10:00:00";
    }
    void formatsSizesAndDurations() {
        QFETCH(qint64, value);
        QFETCH(bool, bytes);
        QFETCH(QString, text);
        // One table covers both formatters; the bytes column picks which one a row goes through.
        QCOMPARE(bytes ? formatBytes(value) : formatDuration(value), text);
    }

    // The search index finds what the row-by-row filter finds: case folded, in either number.
    void theSearchIndexAgreesWithTheFilter() {
        // Five rows cover a plain match, a non-Latin tracking, a bare match, an order-only match
        // and an empty order string.
        std::vector<Recording> list(5);
        const QStringList trackings{"XXABCYY", "th-ไทย-9", "Abc", "zzz", "QabQc"};
        const std::vector<std::optional<QString>> orders{std::nullopt, QStringLiteral("ABC-1"), std::nullopt,
                                                         QStringLiteral("abc-2"), QStringLiteral("")};
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i].trackingNumber = trackings[static_cast<int>(i)];
            list[i].orderNumber = orders[i];
        }
        const RecordingSearchIndex index(list);
        // The texts include padding, a trailing dash, Thai, a prefix, letters apart in "QabQc",
        // the empty string, and digits found only in an order number.
        for (const auto* text : {"  AbC ", "abc-", "ไทย", "TH-", "bq", "", "q", "-1"}) {
            RecordingFilter filter{.searchText = QString::fromUtf8(text)};
            // apply returns the indices of matching rows; with the index and without it, the same
            // vector is expected.
            QCOMPARE(filter.apply(list, &index), filter.apply(list));
        }
        // After trimming and case folding, "abc" is in the tracking number of rows 0 and 2 and in
        // the order number of rows 1 and 3; row 4, "QabQc", has no run of those three letters.
        QCOMPARE(RecordingFilter{.searchText = QStringLiteral("  AbC ")}.apply(list, &index), (std::vector<int>{0, 1, 2, 3}));
    }

    // With no rows, the screen is in its empty state and neither the pagination nor the bulk bar
    // is shown.
    void anEmptyDatabaseSaysSoWithoutToolbars() {
        Library lib;
        auto& screen = lib.open();
        QCOMPARE(screen.face(), RecordingsScreen::Face::empty);
        QVERIFY(!screen.pagination()->isVisible());
        QVERIFY(!screen.bulk()->isVisible());
        QVERIFY(screen.cards().empty());
    }

    // 120 rows: three pages of 50, 50 and 20; every edit of the search returns to page 1.
    void pagesThroughTheListAndSearchReturnsToPageOne() {
        Library lib;
        lib.seed(120);
        auto& screen = lib.open();
        QCOMPARE(screen.face(), RecordingsScreen::Face::loaded);
        // Checks the count line's exact wording with the total of 120.
        QCOMPARE(screen.pagination()->countText(), QStringLiteral("รายการ  •  ทั้งหมด 120 รายการ"));
        QCOMPARE(screen.pagination()->pageLabels(), QStringList({"1", "2", "3"}));
        // Page size starts at 50, so page 1 holds 50 cards and previous is disabled.
        QCOMPARE(screen.cards().size(), 50u);
        QVERIFY(!screen.pagination()->previousButton()->isEnabled());

        // pageButton takes a page number, not a position: this is page 3, holding rows 101 to 120.
        QTest::mouseClick(screen.pagination()->pageButton(3), Qt::LeftButton);
        QCOMPARE(screen.shownPage(), 3);
        QCOMPARE(screen.cards().size(), 20u);
        QCOMPARE(screen.pagination()->filledPage(), 3);
        // On the last page next is disabled.
        QVERIFY(!screen.pagination()->nextButton()->isEnabled());
        QCOMPARE(lib.shownTrackings().first(), QStringLiteral("TH100000100"));

        // The selection counts ids from other pages and ids the filter hides.
        screen.bulk()->selectAllBox()->click();
        // Select-all acts on the shown page, so 20 are selected, not 120.
        QCOMPARE(screen.bulk()->selectedText(), QStringLiteral("เลือก 20 รายการ"));
        // keyClicks types one key at a time, so the search changes once per key; after the last
        // one the page is 1 and 100 rows match.
        QTest::keyClicks(screen.searchField(), QStringLiteral("TH1000000"));
        QCOMPARE(screen.currentPage(), 1);
        QCOMPARE(screen.filteredCount(), 100);
        QCOMPARE(screen.pagination()->countText(), QStringLiteral("รายการ  •  ทั้งหมด 100 รายการ"));
        // The box is unticked because the matching rows are not all selected, yet the count stays
        // 20: ids hidden by the search are kept.
        QVERIFY(!screen.bulk()->selectAllBox()->isChecked());
        QCOMPARE(screen.bulk()->selectedText(), QStringLiteral("เลือก 20 รายการ"));

        // A page size applies at once, from page 1.
        QTest::mouseClick(screen.pagination()->nextButton(), Qt::LeftButton);
        QCOMPARE(screen.shownPage(), 2);
        // QComboBox emits activated only on a user's choice, not on setCurrentIndex, so the test
        // emits it by hand to apply index 1, a page size of 100.
        screen.pagination()->pageSizeBox()->setCurrentIndex(1);
        Q_EMIT screen.pagination()->pageSizeBox()->activated(1);
        QCOMPARE(screen.pageSize(), 100);
        // A new size starts from page 1, and with 100 matching rows that page is full.
        QCOMPARE(screen.shownPage(), 1);
        QCOMPARE(screen.cards().size(), 100u);
    }

    // The list shrinks under page 3: page 1 is shown and filled, the stored page stays.
    void aShrunkListIsShownFromPageOne() {
        Library lib;
        lib.seed(120);
        auto& screen = lib.open();
        QTest::mouseClick(screen.pagination()->pageButton(3), Qt::LeftButton);
        // Marks the 90 newest rows, by finished_at, as deleted straight in the file; 30 rows
        // remain, one page of 50.
        test::runTask(lib.station->database->run([](SQLite::Database& db) {
            db.exec("UPDATE recordings SET deleted_at = '2026-01-01T00:00:00.000' WHERE rowid IN "
                    "(SELECT rowid FROM recordings ORDER BY finished_at DESC LIMIT 90)");
        }));
        // The screen only learns of the change through this reload of the recent list;
        // processEvents then lets it redraw.
        test::runTask(lib.recent().reload());
        QApplication::processEvents();
        // The stored page stays 3 while the shown page falls back to 1, and that page holds all 30
        // remaining rows.
        QCOMPARE(screen.currentPage(), 3);
        QCOMPARE(screen.shownPage(), 1);
        QCOMPARE(screen.pagination()->filledPage(), 1);
        QCOMPARE(screen.pagination()->pageLabels(), QStringList({"1"}));
        QCOMPARE(screen.cards().size(), 30u);
    }

    // 350 rows are exactly seven pages of 50, so every page has its own button.
    void showsAtMostSevenPageButtonsWithEllipses() {
        Library lib;
        lib.seed(350);
        auto& screen = lib.open();
        QCOMPARE(screen.pagination()->pageLabels(), QStringList({"1", "2", "3", "4", "5", "6", "7"}));
        // 50 more rows make 400, eight pages, one too many, so ellipses appear: from page 1, pages
        // 1 and 2, a gap, then 8.
        lib.seed(50);
        test::runTask(lib.recent().reload());
        QApplication::processEvents();
        QCOMPARE(screen.pagination()->pageLabels(), QStringList({"1", "2", "…", "8"}));
        // Three nexts lead to page 4, shown between its neighbours 3 and 5, with the first and
        // last page at the ends.
        for (int i = 0; i < 3; ++i) QTest::mouseClick(screen.pagination()->nextButton(), Qt::LeftButton);
        QCOMPARE(screen.shownPage(), 4);
        QCOMPARE(screen.pagination()->pageLabels(), QStringList({"1", "…", "3", "4", "5", "…", "8"}));
        QTest::mouseClick(screen.pagination()->pageButton(8), Qt::LeftButton);
        // On the last page only its neighbour 7 is shown beside 1 and 8; previous then moves to
        // page 7.
        QCOMPARE(screen.pagination()->pageLabels(), QStringList({"1", "…", "7", "8"}));
        QTest::mouseClick(screen.pagination()->previousButton(), Qt::LeftButton);
        QCOMPARE(screen.shownPage(), 7);
    }

    void filtersByTextDayReturnAndCompression() {
        Library lib;
        // XXABCYY has the search text in its tracking number, ZZ100 in its order number, QQ200 is
        // a return, and OLD1, three days old, is the only compressed row.
        lib.add(QStringLiteral("XXABCYY"), 10);
        lib.add(QStringLiteral("ZZ100"), 20, [](Recording& r) { r.orderNumber = QStringLiteral("abc-1"); });
        lib.add(QStringLiteral("QQ200"), 30, [](Recording& r) {
            r.orderNumber = QStringLiteral("xyz-2");
            r.isReturnedProduct = true;
        });
        lib.add(QStringLiteral("OLD1"), 60 * 24 * 3, [](Recording& r) {
            r.compressedPath = QStringLiteral("/tmp/c.mp4");
            r.compressionStatus = CompressionStatus::compressed;
        });
        auto& screen = lib.open();
        // Padding and case do not matter: only the two rows with "abc" in the tracking or order
        // number stay.
        QTest::keyClicks(screen.searchField(), QStringLiteral("  AbC "));
        QCOMPARE(lib.shownTrackings(), QStringList({"XXABCYY", "ZZ100"}));
        screen.searchField()->clear();

        QTest::mouseClick(screen.returnedChip(), Qt::LeftButton);
        QCOMPARE(lib.shownTrackings(), QStringList({"QQ200"}));
        // The chips combine: a return that is also compressed matches no row, so the no-match view
        // shows with a total of 0.
        QTest::mouseClick(screen.compressedChip(), Qt::LeftButton);
        QVERIFY(screen.noMatchShown());
        QCOMPARE(screen.pagination()->countText(), QStringLiteral("รายการ  •  ทั้งหมด 0 รายการ"));
        // Returned off, compressed on: only OLD1 is left. The next click turns compressed off too,
        // so no chip is on for the date part.
        QTest::mouseClick(screen.returnedChip(), Qt::LeftButton);
        QCOMPARE(lib.shownTrackings(), QStringList({"OLD1"}));
        QTest::mouseClick(screen.compressedChip(), Qt::LeftButton);

        // The date picker: its range and first day, then the chosen day filters.
        const QDate threeDaysAgo = QDateTime::currentDateTime().addSecs(-60 * 60 * 24 * 3).date();
        bool sawRange = false;
        setDialogAnswerer([&](QDialog& dialog) {
            auto* picker = qobject_cast<CalendarDialog*>(&dialog);
            QVERIFY(picker);
            // The picker allows 2020-01-01 to tomorrow and opens on today; the result is stored
            // and checked after the click.
            sawRange = picker->calendar()->minimumDate() == QDate(2020, 1, 1) &&
                       picker->calendar()->maximumDate() == QDateTime::currentDateTime().addDays(1).date() &&
                       picker->selectedDate() == QDate::currentDate();
            picker->calendar()->setSelectedDate(threeDaysAgo);
            picker->accept();
        });
        QTest::mouseClick(screen.dateButton(), Qt::LeftButton);
        // The chosen date is applied after the click returns, so the test polls for it.
        QVERIFY(test::waitUntil([&] { return screen.filter().selectedDate.has_value(); }));
        QVERIFY(sawRange);
        // The button then shows the day as dd/MM/yyyy, and a clear button appears.
        QCOMPARE(screen.dateButton()->text(), threeDaysAgo.toString(QStringLiteral("dd/MM/yyyy")));
        QVERIFY(screen.clearDateButton()->isVisible());
        QCOMPARE(lib.shownTrackings(), QStringList({"OLD1"}));
        // Dismissing the picker changes nothing.
        setDialogAnswerer([](QDialog& dialog) { dialog.reject(); });
        QTest::mouseClick(screen.dateButton(), Qt::LeftButton);
        // Gives the rejected dialog time to finish before the filter is read.
        QTest::qWait(50);
        QCOMPARE(screen.filter().selectedDate, std::optional<QDate>(threeDaysAgo));
        QTest::mouseClick(screen.clearDateButton(), Qt::LeftButton);
        // Clearing puts back the button's placeholder text, hides the clear button and shows all
        // four rows again.
        QCOMPARE(screen.dateButton()->text(), QStringLiteral("เลือกวันที่"));
        QVERIFY(!screen.clearDateButton()->isVisible());
        QCOMPARE(screen.filteredCount(), 4);
    }

    // Three selected, the second one's file already gone: nothing is moved for it, its row is
    // still deleted with its old path, the third is processed, and the selection empties.
    void bulkDeleteGoesOnPastAMissingFile() {
        Library lib;
        const auto a = lib.add(QStringLiteral("AAA1"), 1);
        const auto b = lib.add(QStringLiteral("BBB2"), 2);
        const auto c = lib.add(QStringLiteral("CCC3"), 3);
        // C also gets a compressed copy of size 2 next to its clip; both files have to move.
        const QString compressed = lib.library(QStringLiteral("CCC3/CCC3.compressed.mp4"));
        test::runTask(lib.repository().updateCompression(CompressionStatus::compressed, c.uuid, compressed, 2));
        // Left unselected, so it is the only card left after the delete.
        lib.add(QStringLiteral("KEEP4"), 4);
        writeFile(a.localPath);
        writeFile(c.localPath);
        writeFile(compressed);
        auto& screen = lib.open();
        // The literals are plain char strings, wrapped as Latin-1 to look the cards up.
        for (const auto* tracking : {"AAA1", "BBB2", "CCC3"}) lib.card(QLatin1String(tracking))->selectBox()->click();
        QCOMPARE(screen.bulk()->selectedText(), QStringLiteral("เลือก 3 รายการ"));

        QString title, text;
        setDialogAnswerer([&](QDialog& dialog) {
            auto* confirm = qobject_cast<TrashConfirmDialog*>(&dialog);
            QVERIFY(confirm);
            title = confirm->title();
            text = confirm->text();
            QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        });
        QTest::mouseClick(screen.bulk()->deleteButton(), Qt::LeftButton);
        // The delete completes asynchronously, so the test polls until only KEEP4 is left.
        QVERIFY(test::waitUntil([&] { return lib.shownTrackings() == QStringList({"KEEP4"}); }));
        QCOMPARE(title, QStringLiteral("ย้ายคลิปไปถังขยะ?"));
        QCOMPARE(text, QStringLiteral("คลิปจำนวน 3 รายการจะถูกย้ายออกจากรายการหลัก"));

        // A deleted file moves into a .trash folder beside it and keeps its name, so trashOf gives
        // where each moved file should be.
        const auto trashOf = [&](const QString& path) {
            return QFileInfo(path).absolutePath() + QStringLiteral("/.trash/") + QFileInfo(path).fileName();
        };
        QCOMPARE(lib.storedRow(a.uuid), std::make_pair(trashOf(a.localPath), true));
        // B's file never existed: its row still counts as deleted but keeps the old path, and no
        // .trash folder is made for it.
        QCOMPARE(lib.storedRow(b.uuid), std::make_pair(b.localPath, true));
        QVERIFY2(!QDir(QFileInfo(b.localPath).absolutePath() + QStringLiteral("/.trash")).exists(),
                 "nothing is created for a missing file");
        QCOMPARE(lib.storedRow(c.uuid), std::make_pair(trashOf(c.localPath), true));
        // C's compressed copy goes to the trash too, and neither of C's files stays where it was.
        QVERIFY(QFile::exists(trashOf(compressed)));
        QVERIFY(!QFile::exists(c.localPath) && !QFile::exists(compressed));
        QVERIFY(screen.selectedIds().isEmpty());
        QCOMPARE(screen.bulk()->selectedText(), QStringLiteral("เลือก 0 รายการ"));
        // Once done, the selection is empty, the count reads 0 and no message is shown, even
        // though one file was missing.
        QVERIFY(screen.messageText().isEmpty());
    }

    // A single delete answered no keeps everything; answered yes removes that one from the
    // selection and the list.
    void singleDeleteAsksFirst() {
        Library lib;
        const auto a = lib.add(QStringLiteral("AAA1"), 1);
        lib.add(QStringLiteral("BBB2"), 2);
        writeFile(a.localPath);
        auto& screen = lib.open();
        // Both are selected so the test can see that only the deleted id leaves the selection.
        lib.card(QStringLiteral("AAA1"))->selectBox()->click();
        lib.card(QStringLiteral("BBB2"))->selectBox()->click();
        int asked = 0;
        setDialogAnswerer([&](QDialog& dialog) {
            ++asked;
            dialog.close(); // closing any other way answers no
        });
        // A single delete also asks first; with a closed dialog the file and both cards stay.
        lib.card(QStringLiteral("AAA1"))->button(Action::remove)->click();
        QVERIFY(test::waitUntil([&] { return asked == 1; }));
        // Gives a late delete the chance to show before the file and list are checked.
        QTest::qWait(50);
        QVERIFY(QFile::exists(a.localPath));
        QCOMPARE(lib.shownTrackings(), QStringList({"AAA1", "BBB2"}));

        // Accepting removes AAA1's file and card; BBB2 stays, still selected.
        setDialogAnswerer([](QDialog& dialog) { dialog.accept(); });
        lib.card(QStringLiteral("AAA1"))->button(Action::remove)->click();
        QVERIFY(test::waitUntil([&] { return lib.shownTrackings() == QStringList({"BBB2"}); }));
        QCOMPARE(screen.selectedIds(), QSet<QString>({QStringLiteral("uuid-BBB2")}));
        QVERIFY(!QFile::exists(a.localPath));
    }

    // With compressed-only on, play, share and copy take the compressed copy; showing the folder
    // still selects the original.
    void compressedOnlyActsOnTheCompressedCopy() {
        Library lib;
        const auto r = lib.add(QStringLiteral("PLAY1"), 1);
        const QString compressed = lib.library(QStringLiteral("PLAY1/PLAY1.compressed.mp4"));
        // Size 2048 is shown as 2.0 KB on the card.
        test::runTask(lib.repository().updateCompression(CompressionStatus::compressed, r.uuid, compressed, 2048));
        writeFile(r.localPath);
        writeFile(compressed);
        auto& screen = lib.open();
        // The compressed-only chip is what makes the card's actions use the compressed copy.
        QTest::mouseClick(screen.compressedChip(), Qt::LeftButton);
        auto* card = lib.card(QStringLiteral("PLAY1"));
        QVERIFY(card->compressedIcon()->isVisible());
        // Sizes before and after first, so that a long path is what gets cut.
        QVERIFY2(card->lines().contains(QStringLiteral("บีบอัดแล้ว ") + formatBytes(r.fileSize) +
                                        QStringLiteral(" → 2.0 KB  •  ") + compressed),
                 qPrintable(card->lines().join(u'\n')));
        // This row's status is never set, so it stays local-only and the sync button offers to
        // open the folder, as the table in syncButtonFollowsTheStatus shows.
        QCOMPARE(card->syncButton()->toolTip(), QStringLiteral("เปิดโฟลเดอร์ที่เก็บไฟล์"));

        card->button(Action::play)->click();
        card->syncButton()->click();
        card->button(Action::share)->click();
        // The three actions run at once, so their requests may come in any order.
        QVERIFY(test::waitUntil([&] { return lib.shell->requests.size() == 3; }));
        // The three run side by side; each one's file is what counts.
        std::map<QString, QString> pathBy;
        // Keys each request by operation, so order does not matter.
        for (const auto& request : lib.shell->requests) pathBy[request.operation] = request.path;
        QCOMPARE(pathBy[QStringLiteral("openFile")], compressed);
        QCOMPARE(pathBy[QStringLiteral("showInFolder")], r.localPath);
        QCOMPARE(pathBy[QStringLiteral("shareFile")], compressed);

        card->button(Action::copyPath)->click();
        // Copying is checked at once, without waiting.
        QCOMPARE(QGuiApplication::clipboard()->text(), compressed);
        QCOMPARE(screen.messageText(), RecordingsScreen::copiedMessage);

        // Off again: play takes the original.
        QTest::mouseClick(screen.compressedChip(), Qt::LeftButton);
        lib.card(QStringLiteral("PLAY1"))->button(Action::play)->click();
        // With the chip off, the fourth request, the second play, names the original file.
        QVERIFY(test::waitUntil([&] { return lib.shell->requests.size() == 4; }));
        QCOMPARE(lib.shell->requests[3].path, r.localPath);
    }

    // A failing action shows its message; the list stays as it was.
    void aFailedActionShowsWhy() {
        Library lib;
        lib.add(QStringLiteral("GONE1"), 1);
        auto& screen = lib.open();
        // GONE1's file was never written, so play fails and its message is the failure prefix plus
        // the error text.
        lib.card(QStringLiteral("GONE1"))->button(Action::play)->click();
        QVERIFY(test::waitUntil([&] { return !screen.messageText().isEmpty(); }));
        QCOMPARE(screen.messageText(), RecordingsScreen::failedPrefix + QStringLiteral("Video file does not exist."));
        lib.card(QStringLiteral("GONE1"))->syncButton()->click();
        // Opening the folder of a missing file fails with its own message ending.
        QVERIFY(test::waitUntil([&] { return screen.messageText().endsWith(QStringLiteral("ไม่พบไฟล์วิดีโอในเครื่อง")); }));
        // No request reaches the shell for either action: the missing file stops them first.
        QVERIFY(lib.shell->requests.empty());
        QCOMPARE(lib.shownTrackings(), QStringList({"GONE1"}));
    }

    // The clipboard shows nothing: a share always says where the file went, and says it when the
    // folder could not be shown beside it.
    void shareSaysWhereTheFileWent() {
        Library lib;
        const auto r = lib.add(QStringLiteral("SHARE1"), 1);
        writeFile(r.localPath);
        auto& screen = lib.open();
        lib.card(QStringLiteral("SHARE1"))->button(Action::share)->click();
        QVERIFY(test::waitUntil([&] { return !screen.messageText().isEmpty(); }));
        // The message says where the file went, as nothing on the clipboard shows it.
        QCOMPARE(screen.messageText(), RecordingsScreen::sharedMessage);

        // With this set, the shell reports that the folder could not be shown, and the message
        // adds that reason after the share text.
        lib.shell->folderNotShown = QStringLiteral("เปิดโฟลเดอร์ไม่ได้ เพราะเครื่องนี้ยังไม่มีโปรแกรมจัดการไฟล์");
        lib.card(QStringLiteral("SHARE1"))->button(Action::share)->click();
        const QString partly = RecordingsScreen::sharedMessage + QStringLiteral(" แต่") + *lib.shell->folderNotShown;
        QVERIFY2(test::waitUntil([&] { return screen.messageText() == partly; }), qPrintable(screen.messageText()));
        // Each share records one shell request, two in all.
        QCOMPARE(lib.shell->requests.size(), 2u);
    }

    // The sync-status button by status.
    void syncButtonFollowsTheStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("enabled");
        // Only local-only opens the folder; pending, uploading and failed are disabled, and
        // uploaded is enabled but opens nothing.
        QTest::newRow("localOnly") << int(SyncStatus::localOnly) << "เปิดโฟลเดอร์ที่เก็บไฟล์" << true;
        QTest::newRow("pending") << int(SyncStatus::pending) << "pending" << false;
        QTest::newRow("uploading") << int(SyncStatus::uploading) << "uploading" << false;
        QTest::newRow("uploaded") << int(SyncStatus::uploaded) << "uploaded" << true;
        QTest::newRow("failed") << int(SyncStatus::failed) << "failed" << false;
    }
    // The status travels as an int in the table and is cast back when the row is made.
    void syncButtonFollowsTheStatus() {
        QFETCH(int, status);
        QFETCH(QString, tip);
        QFETCH(bool, enabled);
        Library lib;
        lib.add(QStringLiteral("SYNC1"), 1, [status](Recording& r) { r.syncStatus = static_cast<SyncStatus>(status); });
        lib.open();
        auto* button = lib.card(QStringLiteral("SYNC1"))->syncButton();
        QCOMPARE(button->toolTip(), tip);
        QCOMPARE(button->isEnabled(), enabled);
        // Clicks even a disabled button; click() does nothing then, and the wait lets any request
        // land.
        button->click();
        QTest::qWait(30);
        // The clip file was never written, so even local-only may record no request; only the
        // reverse is ruled out.
        QVERIFY2(lib.shell->requests.empty() || status == int(SyncStatus::localOnly), "only a local clip opens its folder");
    }

    // Buttons follow the permissions; an action reached without its permission is refused.
    void permissionsGateTheActions() {
        // The account can only view and play, so every other card and bulk action is hidden.
        Library lib({AppPermission::recordingsView, AppPermission::recordingsPlay});
        const auto r = lib.add(QStringLiteral("LOCK1"), 1);
        writeFile(r.localPath);
        auto& screen = lib.open();
        auto* card = lib.card(QStringLiteral("LOCK1"));
        QVERIFY(card->button(Action::play)->isVisible());
        for (const auto action : {Action::openFolder, Action::share, Action::copyPath, Action::queueUpload,
                                  Action::compress, Action::remove})
            QVERIFY2(!card->button(action)->isVisible(), "shown without its permission");
        QVERIFY(!screen.bulk()->compressButton()->isVisible());
        QVERIFY(!screen.bulk()->uploadButton()->isVisible());
        QVERIFY(!screen.bulk()->deleteButton()->isVisible());

        int asked = 0;
        // Counts dialogs; a refused action must not open any.
        setDialogAnswerer([&](QDialog& dialog) {
            ++asked;
            dialog.accept();
        });
        // The box is ticked so the hidden bulk delete has a selection to act on.
        card->selectBox()->click();
        // click() still fires on a hidden, enabled button, so the screen's own permission check is
        // what refuses, and its message is already there.
        card->button(Action::remove)->click();
        QCOMPARE(screen.messageText(), RecordingsScreen::noPermissionMessage);
        screen.bulk()->deleteButton()->click();
        card->button(Action::copyPath)->click();
        card->button(Action::compress)->click();
        card->button(Action::queueUpload)->click();
        QTest::qWait(50);
        // Neither the bulk delete nor the copy, compress or upload actions opened a dialog or
        // changed anything; the file and card remain.
        QCOMPARE(screen.messageText(), RecordingsScreen::noPermissionMessage);
        QCOMPARE(asked, 0);
        QVERIFY(QFile::exists(r.localPath));
        QCOMPARE(lib.shownTrackings(), QStringList({"LOCK1"}));
    }

    // Queued without compression: the rows wait as "pending" and the frame goes to "/sync".
    void queueingForUploadMarksPendingAndGoesToSync() {
        Library lib;
        const auto a = lib.add(QStringLiteral("UP1"), 1);
        const auto b = lib.add(QStringLiteral("UP2"), 2);
        lib.add(QStringLiteral("STAY3"), 3);
        auto& screen = lib.open();
        // Records the screen's navigation requests; the first argument is the route.
        QSignalSpy navigation(&screen, &RecordingsScreen::navigationRequested);
        lib.card(QStringLiteral("UP1"))->selectBox()->click();
        lib.card(QStringLiteral("UP2"))->selectBox()->click();

        // A rejected dialog neither queues anything nor moves the frame.
        setDialogAnswerer([](QDialog& dialog) { dialog.reject(); });
        QTest::mouseClick(screen.bulk()->uploadButton(), Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(navigation.size(), 0);

        QString title;
        bool untickedAtFirst = false;
        setDialogAnswerer([&](QDialog& dialog) {
            auto* upload = qobject_cast<UploadQueueDialog*>(&dialog);
            QVERIFY(upload);
            title = upload->title();
            // The compress-first box starts unticked, and it is left that way.
            untickedAtFirst = !upload->compressFirstBox()->isChecked();
            QTest::mouseClick(upload->confirmButton(), Qt::LeftButton);
        });
        QTest::mouseClick(screen.bulk()->uploadButton(), Qt::LeftButton);
        // Navigation comes once the queueing is done, so the test waits for the signal.
        QVERIFY(navigation.wait(5000));
        QCOMPARE(navigation.first().first().toString(), QStringLiteral("/sync"));
        QCOMPARE(title, QStringLiteral("ยืนยันอัปโหลด 2 รายการ"));
        QVERIFY(untickedAtFirst);
        // Waits for the reload that follows the status change before reading rows and cards.
        lib.settle();
        std::map<QString, SyncStatus> statuses;
        // Reads back from the repository, not from the screen: the two queued rows are pending,
        // and STAY3 is still local-only.
        for (const auto& r : test::runTask(lib.repository().getRecent(10))) statuses[r.trackingNumber] = r.syncStatus;
        QCOMPARE(statuses[a.trackingNumber], SyncStatus::pending);
        QCOMPARE(statuses[b.trackingNumber], SyncStatus::pending);
        QCOMPARE(statuses[QStringLiteral("STAY3")], SyncStatus::localOnly);
        QCOMPARE(lib.card(QStringLiteral("UP1"))->syncButton()->toolTip(), QStringLiteral("pending"));
    }

    // In the program: the route shows the library, and queueing moves the frame to "/sync".
    void theFrameGoesToSyncAfterQueueing() {
        // The whole app with three seeded rows whose paths point into the temp folder, signed in
        // with every permission.
        test::Station station({.prepare = [](ServiceContainer& c) {
                                   test::seedLibrary(c.read(appDatabaseProvider), 3, QDateTime::currentDateTime(),
                                                     QDir::tempPath());
                               },
                               .signInWith = allAppPermissions});
        station.app().router().go(QStringLiteral("/recordings"));
        QApplication::processEvents();
        // The route must have put a recordings screen in the frame; the cards load after that, so
        // the test polls for three.
        auto* screen = station.app().screen<RecordingsScreen>();
        QVERIFY(screen);
        QVERIFY(test::waitUntil([&] { return screen->cards().size() == 3; }));
        setDialogAnswerer([](QDialog& dialog) { dialog.accept(); });
        // Queueing one card from its own button moves the router to /sync as well.
        screen->cards().front()->button(Action::queueUpload)->click();
        QVERIFY(test::waitUntil([&] { return station.app().router().location() == QLatin1String("/sync"); }));
    }

    // A clip whose file is gone fails to compress; the card says why (no message).
    void aFailedCompressionShowsOnItsCard() {
        Library lib;
        lib.add(QStringLiteral("SQUASH1"), 1, [](Recording& r) {
            // Size 0 and 1920×1080 fix the dialog's third line; the clip file is never written, so
            // compression fails.
            r.fileSize = 0;
            r.resolutionWidth = 1920;
            r.resolutionHeight = 1080;
        });
        auto& screen = lib.open();
        QList<QStringList> rows;
        QString title;
        setDialogAnswerer([&](QDialog& dialog) {
            auto* compress = qobject_cast<CompressDialog*>(&dialog);
            QVERIFY(compress);
            title = compress->title();
            rows = compress->rows();
            compress->accept();
        });
        lib.card(QStringLiteral("SQUASH1"))->button(Action::compress)->click();
        // Looks the card up afresh on each poll and allows it to be missing, because the cards may
        // be rebuilt as the failure is recorded.
        const auto failureShown = [&] {
            auto* card = lib.card(QStringLiteral("SQUASH1"));
            return card && !card->lines().filter(QStringLiteral("บีบอัดไม่สำเร็จ: ")).isEmpty();
        };
        // Compression runs for real, so the wait is 30 s.
        QVERIFY(test::waitUntil(failureShown, std::chrono::seconds(30)));
        QCOMPARE(title, QStringLiteral("บีบอัดวิดีโอ 1 รายการ"));
        // One row per clip: tracking number, file path, then size and resolution.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0], QStringLiteral("SQUASH1"));
        QCOMPARE(rows[0][1], QStringLiteral("ไฟล์: ") + lib.library(QStringLiteral("SQUASH1/SQUASH1.mp4")));
        QCOMPARE(rows[0][2], QStringLiteral("ขนาด: 0.0 KB  •  Resolution: 1920×1080"));
        QVERIFY(screen.messageText().isEmpty());
        // The failure shows only on the card: no screen message, and no cancel button once it has
        // ended.
        QVERIFY(!screen.bulk()->cancelCompressionButton()->isVisible());
    }

    // A list that cannot be read shows the error and a retry that reads it again.
    void aFailedLoadOffersARetry() {
        Library lib;
        lib.add(QStringLiteral("BROKEN1"), 1);
        // A null hash makes reading the list fail, and the error names the column.
        test::runTask(lib.station->database->run(
            [](SQLite::Database& db) { db.exec("UPDATE recordings SET sha256 = NULL"); }));
        auto& screen = lib.open();
        QCOMPARE(screen.face(), RecordingsScreen::Face::failed);
        QVERIFY(screen.loadErrorText().contains(QLatin1String("sha256")));
        // Restored before retrying, so the retry reads the list again and succeeds.
        test::runTask(lib.station->database->run(
            [](SQLite::Database& db) { db.exec("UPDATE recordings SET sha256 = 'abc'"); }));
        QTest::mouseClick(screen.retryButton(), Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return screen.face() == RecordingsScreen::Face::loaded; }));
        QCOMPARE(lib.shownTrackings(), QStringList({"BROKEN1"}));
    }

    // The card's lines, in order.
    void aCardShowsTheClip() {
        Library lib;
        // A fixed start time so the second line's date and time are known.
        const QDateTime started(QDate(2025, 3, 1), QTime(14, 3, 22));
        lib.add(QStringLiteral("TH123"), 1, [&](Recording& r) {
            r.orderNumber = QStringLiteral("SO-9");
            r.startedAt = started;
            r.durationSeconds = 3725;
            r.fileSize = 26004685;
            r.isReturnedProduct = true;
            r.weightValue = 1.25;
            r.weightMeasuredAt = QDateTime(QDate(2025, 3, 1), QTime(14, 4, 5));
        });
        lib.open();
        auto* card = lib.card(QStringLiteral("TH123"));
        // Lines: tracking; start, 3725 s as 1:02:05, 26004685 bytes as 24.8 MB, order; weight to
        // three decimals with only the time it was read; then the clip's path.
        QCOMPARE(card->lines(), QStringList({"TH123", "01/03/2025 14:03:22  •  1:02:05  •  24.8 MB  •  Order: SO-9",
                                             "น้ำหนัก: 1.250 kg  •  อ่านเมื่อ 14:04:05",
                                             lib.library(QStringLiteral("TH123/TH123.mp4"))}));
        // Only the returned icon shows: the row was never compressed.
        QVERIFY(card->returnedIcon()->isVisible());
        QVERIFY(!card->compressedIcon()->isVisible());
    }

    // A row's text (another desk's registry, a scanned code) is shown as it is, never as markup.
    void aRowsTextIsNeverMarkup() {
        Library lib;
        // Tags in the tracking number, stored through add like any other.
        const QString tracking = QStringLiteral("<img src=\"logo.png\"><b>TH9</b>");
        lib.add(tracking, 1);
        lib.open();
        auto* card = lib.card(tracking);
        QVERIFY(card);
        QLabel* shown = nullptr;
        // A label whose text is the tracking number exactly must be on the card.
        for (auto* label : card->findChildren<QLabel*>())
            if (label->text() == tracking) shown = label;
        QVERIFY(shown);
        // Drawn as its characters: as wide as the text with its angle brackets.
        QVERIFY2(shown->sizeHint().width() >= shown->fontMetrics().horizontalAdvance(tracking),
                 qPrintable(QString::number(shown->sizeHint().width())));
    }
};

// QTEST_MAIN makes the application these widget tests need and runs each private slot; the moc
// include after it builds the Q_OBJECT class defined in this file.
QTEST_MAIN(TestRecordingsScreen)
#include "tst_recordings_screen.moc"
