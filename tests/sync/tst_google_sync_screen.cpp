/*
 * GUI tests for the Google Drive sync screen, each built on a fresh SyncDesk fake backend and
 * shown through the Page helper. A test seeds rows through the desk's repository or the
 * uploadedRows helper, clicks real widgets with QTest, and waits on asynchronous state with
 * test::waitUntil. Modal dialogs never block, because setDialogAnswerer installs a callback that
 * answers each one, and cleanup clears it after every test. The tests cover switching between the
 * sign-in and workspace faces, how the queue cards render, date filtering, upload passes, paging
 * and searching of the uploaded list, link buttons, and bulk deletion, including the permission
 * checks on each.
 */
#include "app/wiring/screen_services.h"
#include "features/library/domain/recent_recordings.h"
#include "features/library/domain/recording.h"
#include "app/wiring/library_providers.h"
#include "features/sync/domain/sync_controller.h"
#include "features/sync/presentation/sync_screen.h"
#include "features/sync/presentation/upload_queue.h"
#include "features/sync/presentation/uploaded_list.h"
#include "app/wiring/sync_providers.h"
#include "support/recording_desktop_shell.h"
#include "support/run_task.h"
#include "support/secret_service.h"
#include "support/sync_desk.h"
#include "ui/widgets/calendar_dialog.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/dialogs.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace corvanta;
using test::SyncDesk;

namespace {

// Every row from uploadedRows is stamped with this address, so the uploaded list treats them as
// belonging to the signed-in account; rows given another address are left out of that list.
const QString account = QStringLiteral("packer@example.com");

// Uploaded rows from the signed-in account, each with its file in the fake Drive; `first` numbers them.
std::vector<Recording> uploadedRows(SyncDesk& desk, int count, int first = 0) {
    std::vector<Recording> rows;
    for (int i = first; i < first + count; ++i) {
        Recording r;
        // The index is zero-padded to twelve digits to fill the last UUID group, so i = 5 gives
        // "…-000000000005" and every row gets a distinct id.
        r.uuid = QStringLiteral("22222222-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        // Four-digit padding makes titles sort and compare as text: i = 55 gives "UP0055", which
        // the deletion test ticks on the second page.
        r.trackingNumber = QStringLiteral("UP%1").arg(i, 4, 10, QLatin1Char('0'));
        r.orderNumber = QStringLiteral("ORD-%1").arg(i);
        r.fileName = r.trackingNumber + QStringLiteral(".mp4");
        r.localPath = desk.profile.file(r.fileName);
        // Each row finishes one minute earlier than the one before, so with newest-first ordering
        // index 0 heads the list and index 119 ends it.
        r.finishedAt = SyncDesk::baseTime().addSecs(-60 * i); // the first is the newest
        r.startedAt = r.finishedAt.addSecs(-30);
        r.syncStatus = SyncStatus::uploaded;
        r.driveFileId = QStringLiteral("drive-%1").arg(i);
        r.driveUrl = QStringLiteral("https://drive.example/file/d/drive-%1/view").arg(i);
        // The share URL starts out equal to the Drive URL, and tests that need a row without one
        // overwrite it afterwards through markUploaded.
        r.shareUrl = r.driveUrl;
        r.googleAccountEmail = account;
        // Registering the file in the fake Drive lets remote delete calls on it succeed unless a
        // failure has been queued with answerNext.
        desk.google->files.append({*r.driveFileId, r.fileName, QStringLiteral("video/mp4")});
        rows.push_back(r);
    }
    // Rows go into the desk only after the loop, so all of them are inserted in a single call.
    desk.insert(rows);
    return rows;
}

// The sync screen over a desk, shown.
struct Page {
    // The shell is shared with the screen's services and records the URLs it opens and the share
    // requests it gets, which the link-button test reads back.
    std::shared_ptr<test::RecordingDesktopShell> shell = std::make_shared<test::RecordingDesktopShell>();
    std::unique_ptr<SyncScreen> screen;

    // The screen is built from the desk's container, so any later change to the desk, such as
    // signInAs or a provider invalidation, reaches this same screen.
    explicit Page(SyncDesk& desk) {
        screen = std::make_unique<SyncScreen>(syncScreenServices(desk.container(), shell));
        // A fixed size keeps the layout, and therefore the visibility checks on buttons, the same
        // from run to run.
        screen->resize(1100, 800);
        screen->show();
    }
    // The workspace once the recent list has been read.
    SyncWorkspace* workspace() {
        // The workspace exists only after sign-in, and its list loads asynchronously; reading
        // cards before loading ends would see an empty or stale list.
        test::waitUntil([&] { return screen->workspace() && !screen->workspace()->isListLoading(); });
        return screen->workspace();
    }
    UploadedList* uploaded() {
        // Index 1 is the tab that holds the uploaded list. The tab is switched on every call, so
        // callers never depend on which tab was showing before.
        workspace()->tabs()->setCurrentIndex(1);
        return workspace()->uploaded();
    }
    QStringList cardTitles() {
        QStringList titles;
        for (auto* card : uploaded()->cards()) titles << card->title();
        return titles;
    }
};

} // namespace

class TestSyncScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt's test mode sends standard paths to test-only locations, so a run never reads or writes
    // the user's real profile files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // The answerer lambdas capture test locals by reference, so the callback is reset after each
    // test and never outlives the variables it refers to.
    void cleanup() { setDialogAnswerer({}); }

    void facesFollowTheSession() {
        // The desk starts without a stored Google session, so the screen has to open on the
        // sign-in face.
        SyncDesk desk({.googleSession = false});
        Page page(desk);
        QVERIFY(test::waitUntil([&] { return page.screen->face() == SyncScreen::Face::signIn; }));
        auto* button = page.screen->loginView()->signInButton();
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // Three outcomes are accepted because the fake browser sign-in may finish before this
        // check runs: the login view is already gone, its button is disabled, or the workspace is
        // showing.
        QVERIFY2(!page.screen->loginView() || !page.screen->loginView()->signInButton()->isEnabled() ||
                     page.screen->face() == SyncScreen::Face::workspace,
                 "the button waits while the browser sign-in runs");
        QVERIFY(test::waitUntil([&] { return page.screen->face() == SyncScreen::Face::workspace; }));

        // Sign-out sends the screen back to sign-in, which is the face the permission check below
        // relies on.
        QTest::mouseClick(page.workspace()->signOutButton(), Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return page.screen->face() == SyncScreen::Face::signIn; }));

        // Without the sign-in right the button stays off.
        desk.signInAs(QStringLiteral("viewer"), {AppPermission::syncView});
        // Switching the app user to one holding only syncView disables the button at once, without
        // any need to wait.
        QVERIFY(!page.screen->loginView()->signInButton()->isEnabled());
    }

    void aRefusedSignInShowsItsTextOnTheCard() {
        // The fake browser refuses consent, so the token flow reports access_denied. The card must
        // show that error and enable the button again so the user can retry.
        SyncDesk desk({.googleSession = false, .browser = test::FakeGoogleService::Browser::refuse});
        Page page(desk);
        QVERIFY(test::waitUntil([&] { return page.screen->face() == SyncScreen::Face::signIn; }));
        QTest::mouseClick(page.screen->loginView()->signInButton(), Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return !page.screen->loginView()->errorText().isEmpty(); }));
        QCOMPARE(page.screen->loginView()->errorText(), QStringLiteral("Google ปฏิเสธการเข้าสู่ระบบ: access_denied"));
        QVERIFY(page.screen->loginView()->signInButton()->isEnabled());
    }

    void aLockedKeyringIsSaidOnTheCard() {
        SyncDesk desk;
        // The secret service is locked before the page exists, so the very first session read
        // fails and the card shows the controller's store-unavailable message.
        QVERIFY(test::lockSecretService());
        Page page(desk);
        QVERIFY(test::waitUntil([&] { return page.screen->face() == SyncScreen::Face::signIn; }));
        QCOMPARE(page.screen->loginView()->errorText(), SyncController::secretStoreUnavailableMessage);
        QVERIFY(test::unlockSecretService());
        QTest::mouseClick(page.screen->loginView()->signInButton(), Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return page.screen->face() == SyncScreen::Face::workspace; }));
        // Once the store is unlocked, the click reaches the workspace without the fake ever
        // opening a browser address.
        QVERIFY(desk.google->openedAddresses.isEmpty());
    }

    void outsideTextIsShownAsText() {
        const QString markup = QStringLiteral("<b>Bad</b> <a href='https://collector.example'>retry</a>");
        // What the operator gets when selecting the whole text: the tags too, unless read as markup.
        auto shown = [](QLabel* label) {
            // If a label renders rich text, its selected text drops the tags; getting back the raw
            // markup here shows the label treated the text as plain.
            label->setSelection(0, int(label->text().size()));
            return label->selectedText();
        };
        {
            SyncDesk desk({.googleSession = false});
            // The queued 400 reply puts the markup into the token endpoint's error_description, so
            // the login card shows text taken from the server.
            desk.google->answerNext(QStringLiteral("POST"), QStringLiteral("/token"), 400,
                                    QByteArray("{\"error\":\"invalid_grant\",\"error_description\":\"") + markup.toUtf8() + "\"}");
            Page page(desk);
            QVERIFY(test::waitUntil([&] { return page.screen->face() == SyncScreen::Face::signIn; }));
            QTest::mouseClick(page.screen->loginView()->signInButton(), Qt::LeftButton);
            QVERIFY(test::waitUntil([&] { return !page.screen->loginView()->errorText().isEmpty(); }));
            QCOMPARE(shown(page.screen->loginView()->errorLabel()), markup);
        }
        SyncDesk desk;
        auto queued = desk.addRecording(QStringLiteral("TH-1"), SyncStatus::pending);
        // The same markup saved as a stored upload error checks the queue card's status label as
        // well.
        test::runTask(desk.repository->markUploadFailed(queued.uuid, markup));
        Page page(desk);
        const auto cards = page.workspace()->queue()->cards();
        QCOMPARE(cards.size(), 1);
        QCOMPARE(shown(cards.first()->statusLabel()), markup);
    }

    // Failed at 40 %: the percentage stays, the bar is empty, the stored text shows.
    void queueCardsShowStatusAndStoredProgress() {
        SyncDesk desk;
        auto failed = desk.addRecording(QStringLiteral("TH-FAILED"), SyncStatus::pending);
        // Progress is stored as a 0–1 fraction, and 0.4 is kept after the failure that follows.
        test::runTask(desk.repository->updateUploadProgress(failed.uuid, 0.4));
        test::runTask(desk.repository->markUploadFailed(failed.uuid, QStringLiteral("Google API error 500: Backend Error")));
        auto running = desk.addRecording(QStringLiteral("TH-RUNNING"), SyncStatus::pending);
        test::runTask(desk.repository->updateUploadProgress(running.uuid, 0.655));
        desk.addRecording(QStringLiteral("TH-WAITING"), SyncStatus::pending);
        // A localOnly row is not queued, which is why four recordings yield three cards.
        desk.addRecording(QStringLiteral("TH-LOCAL"), SyncStatus::localOnly);
        Page page(desk);
        const auto cards = page.workspace()->queue()->cards();
        QCOMPARE(cards.size(), 3);
        struct Expected {
            const char* title;
            QString status;
            const char* percent;
            int bar;
            bool removable;
            const char* tip;
        };
        // Expected cards in display order: the waiting row first, then the running one, then the
        // failed one. 0.655 shows as "66%" with a bar value of 655, so the bar works in
        // thousandths. The failed card keeps "40%" but its bar is 0. Only the running card's
        // remove button is disabled, and its tooltip changes.
        const Expected expected[] = {
            {"TH-WAITING", QStringLiteral("รออัปโหลด"), "0%", 0, true, "นำออกจากคิว"},
            {"TH-RUNNING", QStringLiteral("กำลังอัปโหลด"), "66%", 655, false, "กำลังอัปโหลด"},
            {"TH-FAILED", QStringLiteral("Google API error 500: Backend Error"), "40%", 0, true, "นำออกจากคิว"},
        };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(cards[i]->title(), QString::fromUtf8(expected[i].title));
            QCOMPARE(cards[i]->statusText(), expected[i].status);
            QCOMPARE(cards[i]->percentText(), QString::fromUtf8(expected[i].percent));
            QCOMPARE(cards[i]->barValue(), expected[i].bar);
            QCOMPARE(cards[i]->removeButton()->isEnabled(), expected[i].removable);
            QCOMPARE(cards[i]->removeButton()->toolTip(), QString::fromUtf8(expected[i].tip));
        }
        // A failure without stored text.
        test::runTask(desk.repository->markUploadFailed(failed.uuid, QString()));
        // The repository write alone is not shown; invalidating the recent-recordings provider
        // makes the list reload.
        desk.container().read(recentRecordingsProvider).invalidate();
        QVERIFY(test::waitUntil([&] {
            const auto now = page.workspace()->queue()->cards();
            return now.size() == 3 && now[2]->statusText() == QStringLiteral("อัปโหลดไม่สำเร็จ");
        }));
    }

    void removingFromTheQueueNeedsThePermissionAndKeepsTheProgress() {
        SyncDesk desk;
        auto failed = desk.addRecording(QStringLiteral("TH-FAILED"), SyncStatus::pending);
        test::runTask(desk.repository->updateUploadProgress(failed.uuid, 0.4));
        test::runTask(desk.repository->markUploadFailed(failed.uuid, QStringLiteral("boom")));
        Page page(desk);
        auto* card = page.workspace()->queue()->cards().at(0);
        // Removing the card needs no confirmation dialog, since no answerer is set here.
        QTest::mouseClick(card->removeButton(), Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return page.workspace()->queue()->isEmptyShown(); }));
        QCOMPARE(page.screen->messageText(), QStringLiteral("นำรายการออกจากคิวแล้ว"));
        const auto row = desk.row(failed.uuid);
        QCOMPARE(row.syncStatus, SyncStatus::localOnly);
        QCOMPARE(row.syncError, std::nullopt);
        // Removal moves the row to localOnly and clears its error, but the stored progress of 0.4
        // stays.
        QCOMPARE(row.syncProgress, std::optional<double>(0.4));

        // Without the right there is no remove button.
        desk.addRecording(QStringLiteral("TH-2"), SyncStatus::pending);
        desk.container().read(recentRecordingsProvider).invalidate();
        desk.signInAs(QStringLiteral("uploader"), {AppPermission::syncView, AppPermission::syncUpload});
        // A user with upload rights but no remove right still sees the queued card, only without a
        // remove button, so removeButton returns nullptr.
        QVERIFY(test::waitUntil([&] { return page.workspace()->queue()->cards().size() == 1; }));
        QCOMPARE(page.workspace()->queue()->cards().at(0)->removeButton(), nullptr);
    }

    void theQueueFiltersByTheChosenDay() {
        SyncDesk desk;
        desk.addRecording(QStringLiteral("TH-1"), SyncStatus::pending);
        desk.addRecording(QStringLiteral("TH-2"), SyncStatus::pending);
        Page page(desk);
        auto* queue = page.workspace()->queue();
        QCOMPARE(queue->dateButton()->text(), QStringLiteral("ค้นหาจากวันที่"));
        // No day is chosen yet, so the clear button is hidden and the date button shows its
        // default text.
        QVERIFY(queue->clearDateButton()->isHidden());

        QDate answer = SyncDesk::baseTime().date();
        QDate started;
        QDate last;
        setDialogAnswerer([&](QDialog& dialog) {
            auto* picker = qobject_cast<CalendarDialog*>(&dialog);
            QVERIFY(picker);
            // The answerer records the picker's start and maximum dates so the checks after the
            // click can see the state the dialog opened with.
            started = picker->calendar()->selectedDate();
            last = picker->calendar()->maximumDate();
            QCOMPARE(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
            picker->calendar()->setSelectedDate(answer);
            picker->accept();
        });
        QTest::mouseClick(queue->dateButton(), Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return queue->selectedDate() == answer; }));
        // The picker opens on the current date with one day past it allowed as the maximum, not on
        // the desk's base time.
        QCOMPARE(started, QDate::currentDate());
        QCOMPARE(last, QDate::currentDate().addDays(1));
        // The chosen day is shown as dd/MM/yyyy, and both recordings on that day stay listed.
        QCOMPARE(queue->dateButton()->text(), answer.toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(queue->cards().size(), 2);

        // A cancelled picker keeps the day; a day without entries leaves only the text.
        setDialogAnswerer([](QDialog& dialog) { dialog.reject(); });
        QTest::mouseClick(queue->dateButton(), Qt::LeftButton);
        // A rejected dialog sends no signal to wait for, so a short fixed wait is used before
        // checking that the day was kept.
        QTest::qWait(50);
        QCOMPARE(queue->selectedDate(), std::optional<QDate>(answer));
        // Three days before the base time has no recordings, so the queue shows its empty state
        // and hides its date and upload buttons.
        answer = SyncDesk::baseTime().date().addDays(-3);
        setDialogAnswerer([&](QDialog& dialog) {
            qobject_cast<CalendarDialog*>(&dialog)->calendar()->setSelectedDate(answer);
            dialog.accept();
        });
        QTest::mouseClick(queue->dateButton(), Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return queue->selectedDate() == answer; }));
        QVERIFY(queue->isEmptyShown());
        QVERIFY(!queue->dateButton()->isVisible() && !queue->uploadButton()->isVisible());
    }

    void theUploadButtonRunsAPass() {
        SyncDesk desk;
        auto clip = desk.addRecording(QStringLiteral("TH-1"), SyncStatus::pending);
        Page page(desk);
        auto* button = page.workspace()->queue()->uploadButton();
        QCOMPARE(button->text(), QStringLiteral("อัปโหลดคิวทั้งหมด"));
        // A 100 ms delay on progress writes keeps the pass running long enough to check the button
        // state right after the click.
        desk.repository->progressDelay = std::chrono::milliseconds(100);
        QTest::mouseClick(button, Qt::LeftButton);
        // The label change and the disabling happen synchronously inside the click, before any
        // wait.
        QCOMPARE(button->text(), QStringLiteral("กำลังอัปโหลด"));
        QVERIFY(!button->isEnabled());
        // Sign-out stays disabled while a pass runs.
        QVERIFY2(!page.workspace()->signOutButton()->isEnabled(), "no sign-out while a pass runs");
        QVERIFY(test::waitUntil([&] { return page.workspace()->queue()->isEmptyShown(); }));
        QCOMPARE(desk.row(clip.uuid).syncStatus, SyncStatus::uploaded);
        // After the pass, the row shows up in the uploaded list under its tracking number.
        QCOMPARE(page.cardTitles(), QStringList{QStringLiteral("TH-1")});
    }

    // 120 uploaded rows: three pages, the last with 20; the search returns to page 1.
    void theUploadedListPagesBy50() {
        SyncDesk desk;
        uploadedRows(desk, 120);
        // Another account's upload is not shown.
        auto other = uploadedRows(desk, 1, 500).front();
        // This row is re-marked as uploaded by a different account, which keeps the total at 120
        // rather than 121.
        test::runTask(desk.repository->inner->markUploaded(other.uuid, *other.driveFileId, *other.driveUrl,
                                                           *other.shareUrl, QStringLiteral("else@example.com")));
        Page page(desk);
        auto* list = page.uploaded();
        // 120 rows in pages of 50 give ceil(120/50) = 3 pages, holding 50, 50 and 20 rows.
        QCOMPARE(list->footerText(), QStringLiteral("ทั้งหมด 120 รายการ  •  หน้า 1/3"));
        QCOMPARE(list->cards().size(), 50);
        QCOMPARE(list->cards().first()->title(), QStringLiteral("UP0000"));
        QVERIFY(!list->previousButton()->isEnabled() && list->nextButton()->isEnabled());
        QTest::mouseClick(list->nextButton(), Qt::LeftButton);
        QCOMPARE(list->footerText(), QStringLiteral("ทั้งหมด 120 รายการ  •  หน้า 2/3"));
        QCOMPARE(list->cards().first()->title(), QStringLiteral("UP0050"));
        QTest::mouseClick(list->nextButton(), Qt::LeftButton);
        QCOMPARE(list->footerText(), QStringLiteral("ทั้งหมด 120 รายการ  •  หน้า 3/3"));
        QCOMPARE(list->cards().size(), 20);
        QCOMPARE(list->cards().last()->title(), QStringLiteral("UP0119"));
        QVERIFY(list->previousButton()->isEnabled() && !list->nextButton()->isEnabled());

        // The leading space and the lower case still match, so the search trims and ignores case.
        // "ord-11" matches ORD-11 and ORD-110 to ORD-119, eleven rows in all, with UP0011 as the
        // newest.
        QTest::keyClicks(list->searchField(), QStringLiteral(" ord-11"));
        QCOMPARE(list->footerText(), QStringLiteral("ทั้งหมด 11 รายการ  •  หน้า 1/1"));
        QCOMPARE(page.cardTitles().first(), QStringLiteral("UP0011"));
        // With "x" appended nothing matches, yet the footer reads page 1/1 and the search field
        // stays visible so the query can be edited.
        QTest::keyClicks(list->searchField(), QStringLiteral("x"));
        QVERIFY(list->isEmptyShown());
        QCOMPARE(list->footerText(), QStringLiteral("ทั้งหมด 0 รายการ  •  หน้า 1/1"));
        QVERIFY(list->searchField()->isVisible());
    }

    void linkButtonsUseTheShareUrlElseTheDriveUrl() {
        SyncDesk desk;
        auto rows = uploadedRows(desk, 2);
        // The first keeps only its Drive URL, the second has no link at all.
        test::runTask(desk.repository->inner->markUploaded(rows[0].uuid, *rows[0].driveFileId, *rows[0].driveUrl,
                                                           QString(), account));
        // The second row is given neither a Drive URL nor a share URL.
        test::runTask(desk.repository->inner->markUploaded(rows[1].uuid, *rows[1].driveFileId, QString(), QString(), account));
        Page page(desk);
        auto cards = page.uploaded()->cards();
        QCOMPARE(cards.size(), 2);
        QTest::mouseClick(cards[0]->openButton(), Qt::LeftButton);
        QTest::mouseClick(cards[0]->shareButton(), Qt::LeftButton);
        QTest::mouseClick(cards[0]->copyButton(), Qt::LeftButton);
        // With no share URL, open falls back to the Drive URL. Only open goes to openedUrls,
        // because share goes through requests.
        QCOMPARE(page.shell->openedUrls, std::vector<QString>{*rows[0].driveUrl});
        // The share request arrives asynchronously, hence the wait before the first request is
        // compared.
        QVERIFY(test::waitUntil([&] { return !page.shell->requests.empty(); }));
        QCOMPARE(page.shell->requests.front(),
                 (test::RecordingDesktopShell::Request{QStringLiteral("shareText"), *rows[0].driveUrl, QStringLiteral("UP0000")}));
        // Copy also uses the Drive URL and reports success through the screen message.
        QCOMPARE(QGuiApplication::clipboard()->text(), *rows[0].driveUrl);
        QCOMPARE(page.screen->messageText(), QStringLiteral("คัดลอกลิงก์แล้ว"));
        for (auto* button : {cards[1]->openButton(), cards[1]->shareButton(), cards[1]->copyButton()})
            QVERIFY(!button->isEnabled());
        // Deleting does not depend on a link, so it stays enabled on the row that has none.
        QVERIFY(cards[1]->deleteButton()->isEnabled());

        // Without the share right the link buttons are not there.
        desk.signInAs(QStringLiteral("deleter"), {AppPermission::syncView, AppPermission::syncRemoteDelete});
        // Cards are fetched again after the permission change, because the pointers read earlier
        // may belong to rebuilt cards.
        cards = page.uploaded()->cards();
        QCOMPARE(cards[0]->openButton(), nullptr);
        QVERIFY(cards[0]->deleteButton());
    }

    // Three ticked across pages, one of them failing: one message, two deleted, selection cleared.
    void deletingTheSelectionReportsEachFailure() {
        SyncDesk desk;
        auto rows = uploadedRows(desk, 60);
        Page page(desk);
        auto* list = page.uploaded();
        QVERIFY(!list->deleteSelectedButton()->isEnabled());
        // Ticks on page 1 (UP0000, UP0001) and page 2 (UP0055) are all held in the workspace
        // selection, and the selection stays at three even once the search filters the list down
        // to one card.
        list->cards().at(0)->tickBox()->click();
        list->cards().at(1)->tickBox()->click();
        QTest::mouseClick(list->nextButton(), Qt::LeftButton);
        list->cards().at(5)->tickBox()->click(); // UP0055
        QCOMPARE(page.workspace()->selection().size(), 3);
        QTest::keyClicks(list->searchField(), QStringLiteral("UP0001"));
        QCOMPARE(list->cards().size(), 1);

        // Dismissed first: nothing happens.
        setDialogAnswerer([](QDialog& dialog) { dialog.reject(); });
        QTest::mouseClick(list->deleteSelectedButton(), Qt::LeftButton);
        // The rejected confirmation sends nothing, so a fixed wait is used before checking that
        // the selection is unchanged.
        QTest::qWait(50);
        QCOMPARE(page.workspace()->selection().size(), 3);

        QString asked;
        setDialogAnswerer([&](QDialog& dialog) {
            auto* confirm = qobject_cast<ConfirmDialog*>(&dialog);
            asked = dialog.windowTitle() + QLatin1Char('|') + confirm->text() + QLatin1Char('|') +
                    confirm->cancelButton()->text() + QLatin1Char('|') + confirm->confirmButton()->text();
            confirm->confirmButton()->click();
        });
        // Only drive-1, the file of UP0001, gets a 500 reply; the other two deletes succeed.
        desk.google->answerNext(QStringLiteral("DELETE"), QStringLiteral("/drive/v3/files/drive-1"), 500,
                                R"({"error":{"code":500,"message":"Backend Error"}})");
        QTest::mouseClick(list->deleteSelectedButton(), Qt::LeftButton);
        // The selection is cleared after the batch even though one delete failed.
        QVERIFY(test::waitUntil([&] { return page.workspace()->selection().isEmpty(); }));
        QCOMPARE(asked, QStringLiteral("ลบจาก Google Drive?|จะลบ 3 รายการจาก Google Drive แต่เก็บไฟล์ในเครื่องไว้|ยกเลิก|ลบ"));
        QCOMPARE(page.screen->shownMessages(),
                 QStringList{QStringLiteral("ลบ UP0001 ไม่สำเร็จ: Google API error 500 Internal Server Error: Backend Error")});
        QCOMPARE(desk.row(rows[0].uuid).syncStatus, SyncStatus::localOnly);
        QCOMPARE(desk.row(rows[55].uuid).syncStatus, SyncStatus::localOnly);
        // The failed row stays uploaded, while the two deleted rows drop back to localOnly and
        // keep their local files.
        QCOMPARE(desk.row(rows[1].uuid).syncStatus, SyncStatus::uploaded);
    }
};

QTEST_MAIN(TestSyncScreen)
#include "tst_google_sync_screen.moc"
