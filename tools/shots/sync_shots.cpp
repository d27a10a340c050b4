/*
 * Renders the sync screen's states against a SyncDesk fixture, once light and once dark. Host puts
 * a SyncScreen, built from the desk's container and a RecordingDesktopShell, into a themed window
 * without margins. signInStates uses three desks: one whose browser never answers, one whose
 * browser refuses, and a default desk while the secret service is locked. workspaceStates seeds a
 * queue and 120 uploaded rows. It then walks the queue, the calendar, an upload pass, the uploaded
 * list, the delete question, a search with no match, and a refused upload. Dialogs are answered
 * through setDialogAnswerer, which is cleared after each use.
 */
#include "sync_shots.h"

#include "features/library/domain/recording.h"
#include "features/sync/domain/sync_controller.h"
#include "features/sync/presentation/sync_screen.h"
#include "features/sync/presentation/upload_queue.h"
#include "features/sync/presentation/uploaded_list.h"
#include "app/wiring/screen_services.h"
#include "app/wiring/sync_providers.h"
#include "support/recording_desktop_shell.h"
#include "support/run_task.h"
#include "support/secret_service.h"
#include "support/sync_desk.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/calendar_dialog.h"
#include "ui/widgets/dialogs.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace corvanta::shots {

namespace {

using test::SyncDesk;

// Pending events are processed first so the grab holds the latest paint. A write failure is
// reported but does not stop the run.
void save(QWidget& widget, const QString& outDir, const QString& name) {
    QApplication::processEvents();
    const auto path = QDir(outDir).filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
}

// A themed window holding the sync screen.
struct Host {
    QWidget window;
    SyncScreen* screen;
    // The theme and the page role are set on the window itself. Zero margins let the screen fill
    // the whole window.
    Host(SyncDesk& desk, bool dark, QSize size) {
        (dark ? AppTheme::dark() : AppTheme::light()).applyTo(&window);
        AppTheme::setRole(&window, "page");
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new SyncScreen(syncScreenServices(desk.container(), std::make_shared<test::RecordingDesktopShell>()), &window);
        layout->addWidget(screen);
        window.resize(size);
        window.show();
    }
};

// Four pending rows. The first reaches 40 % and is then marked failed with the drive-full message,
// so it fails partway. The third is left running at 65 %. The second and fourth stay untouched.
void queueRows(SyncDesk& desk) {
    auto failed = desk.addRecording(QStringLiteral("TH2026031401"), SyncStatus::pending);
    test::runTask(desk.repository->updateUploadProgress(failed.uuid, 0.4));
    test::runTask(desk.repository->markUploadFailed(failed.uuid, SyncController::driveFullMessage));
    desk.addRecording(QStringLiteral("TH2026031402"), SyncStatus::pending);
    auto running = desk.addRecording(QStringLiteral("KEX889912345TH"), SyncStatus::pending);
    test::runTask(desk.repository->updateUploadProgress(running.uuid, 0.65));
    desk.addRecording(QStringLiteral("SPX55501234567"), SyncStatus::pending);
}

// Row i gets a uuid padded to 12 digits, so i = 7 ends in 000000000007, and the tracking number
// TH5500007. Finishing times step back 600 s from baseTime, and uploads land 120 s after
// finishing.
void uploadedRows(SyncDesk& desk, int count) {
    std::vector<Recording> rows;
    for (int i = 0; i < count; ++i) {
        Recording r;
        r.uuid = QStringLiteral("11111111-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        r.trackingNumber = QStringLiteral("TH%1").arg(5500000 + i);
        // Order numbers only on i = 0, 3, 6 and so on, as ORD-900, ORD-903 and so on.
        if (i % 3 == 0) r.orderNumber = QStringLiteral("ORD-%1").arg(900 + i);
        r.fileName = r.trackingNumber + QStringLiteral(".mp4");
        r.localPath = desk.profile.file(r.fileName);
        r.finishedAt = SyncDesk::baseTime().addSecs(-600 * i);
        r.startedAt = r.finishedAt.addSecs(-40);
        r.syncStatus = SyncStatus::uploaded;
        r.driveFileId = QStringLiteral("drive-%1").arg(i);
        r.driveUrl = QStringLiteral("https://drive.google.com/file/d/drive-%1/view").arg(i);
        // Rows with i % 4 == 1 (1, 5, 9 and so on) get no share link.
        if (i % 4 != 1) r.shareUrl = r.driveUrl;
        r.uploadedAt = r.finishedAt.addSecs(120);
        r.googleAccountEmail = QStringLiteral("packer@example.com");
        rows.push_back(r);
    }
    desk.insert(std::move(rows));
}

void signInStates(const QString& outDir, bool dark, const QString& theme) {
    {
        SyncDesk desk({.googleSession = false, .browser = test::FakeGoogleService::Browser::never});
        Host host(desk, dark, {1280, 800});
        // Taken before waiting, so the shot catches the screen before it has switched to the
        // sign-in face.
        save(host.window, outDir, QStringLiteral("sync_restoring_") + theme);
        test::waitUntil([&] { return host.screen->face() == SyncScreen::Face::signIn; });
        save(host.window, outDir, QStringLiteral("sync_signin_") + theme);
        host.screen->loginView()->signInButton()->click();
        // A browser that never answers leaves the login view waiting, so that state stays on
        // screen for the shot.
        test::waitUntil([&] { return host.screen->loginView()->isWaitingForBrowser(); });
        save(host.window, outDir, QStringLiteral("sync_signin_waiting_") + theme);
    }
    {
        SyncDesk desk({.googleSession = false, .browser = test::FakeGoogleService::Browser::refuse});
        Host host(desk, dark, {900, 700});
        test::waitUntil([&] { return host.screen->face() == SyncScreen::Face::signIn; });
        host.screen->loginView()->signInButton()->click();
        // The refusing browser ends the attempt, and the wait holds until the login view shows
        // error text.
        test::waitUntil([&] { return !host.screen->loginView()->errorText().isEmpty(); });
        save(host.window, outDir, QStringLiteral("sync_signin_refused_") + theme + QStringLiteral("_900x700"));
    }
    {
        SyncDesk desk;
        // The locked-store shot is taken only when locking succeeds. The store is unlocked
        // afterwards so later passes find it open.
        if (test::lockSecretService()) {
            Host host(desk, dark, {900, 700});
            test::waitUntil([&] { return host.screen->face() == SyncScreen::Face::signIn; });
            save(host.window, outDir, QStringLiteral("sync_signin_store_locked_") + theme + QStringLiteral("_900x700"));
            test::unlockSecretService();
        }
    }
}

void workspaceStates(const QString& outDir, bool dark, const QString& theme) {
    SyncDesk desk({.uploadChunkSize = 512});
    queueRows(desk);
    uploadedRows(desk, 120);
    Host host(desk, dark, {1280, 800});
    // Waits for the workspace to exist, its list to finish loading and the queue to hold cards.
    // Otherwise the first shot could be empty.
    test::waitUntil([&] {
        auto* workspace = host.screen->workspace();
        return workspace && !workspace->isListLoading() && !workspace->queue()->cards().isEmpty();
    });
    auto* workspace = host.screen->workspace();
    save(host.window, outDir, QStringLiteral("sync_queue_") + theme);

    // A chosen day.
    setDialogAnswerer([&](QDialog& dialog) {
        if (auto* picker = qobject_cast<CalendarDialog*>(&dialog)) {
            picker->calendar()->setSelectedDate(SyncDesk::baseTime().date());
            save(dialog, outDir, QStringLiteral("sync_calendar_") + theme);
            picker->accept();
        }
    });
    workspace->queue()->dateButton()->click();
    test::waitUntil([&] { return workspace->queue()->selectedDate().has_value(); });
    // Cleared so later dialogs are not answered by the calendar handler.
    setDialogAnswerer({});
    save(host.window, outDir, QStringLiteral("sync_queue_day_") + theme);
    // Drops the chosen day before the upload pass starts.
    workspace->queue()->clearDateButton()->click();

    // A pass running, its progress writes slowed down.
    desk.repository->progressDelay = std::chrono::milliseconds(120);
    workspace->queue()->uploadButton()->click();
    // Waits for a card whose status text matches the literal and whose progress bar has moved
    // above zero.
    test::waitUntil([&] {
        for (auto* card : workspace->queue()->cards())
            if (card->statusText() == QStringLiteral("กำลังอัปโหลด") && card->barValue() > 0) return true;
        return false;
    });
    save(host.window, outDir, QStringLiteral("sync_queue_uploading_") + theme);
    // The pass must end, within up to 60 s, before the tabs change.
    test::waitUntil([&] { return !desk.controller().state().uploading; }, std::chrono::seconds(60));

    // The uploaded list: ticked entries, then the last page, then the delete question.
    workspace->tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    // Ticks cards 0 and 2, processing events after each click so both ticks are painted.
    workspace->uploaded()->cards().at(0)->tickBox()->click();
    QApplication::processEvents();
    workspace->uploaded()->cards().at(2)->tickBox()->click();
    QApplication::processEvents();
    save(host.window, outDir, QStringLiteral("sync_uploaded_") + theme);
    // Two next-page clicks from page 1 land on page 3.
    workspace->uploaded()->nextButton()->click();
    QApplication::processEvents();
    workspace->uploaded()->nextButton()->click();
    QApplication::processEvents();
    save(host.window, outDir, QStringLiteral("sync_uploaded_page3_") + theme);
    // The handler shoots the delete question and rejects it, so no row is deleted.
    setDialogAnswerer([&](QDialog& dialog) {
        save(dialog, outDir, QStringLiteral("sync_delete_question_") + theme);
        dialog.reject();
    });
    workspace->uploaded()->deleteSelectedButton()->click();
    // A predicate that is always false turns waitUntil into a 300 ms pause that keeps the event
    // loop running while the question is shown.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    setDialogAnswerer({});
    host.window.resize(900, 700);
    // A search text that matches no row, typed after the window narrows to 900x700.
    QTest::keyClicks(workspace->uploaded()->searchField(), QStringLiteral("no-such"));
    save(host.window, outDir, QStringLiteral("sync_uploaded_nomatch_") + theme + QStringLiteral("_900x700"));

    // An operator without the upload right who reaches the controller anyway.
    desk.signInAs(QStringLiteral("viewer"), {AppPermission::syncView});
    test::runTask(desk.controller().uploadPending());
    workspace->tabs()->setCurrentIndex(0);
    save(host.window, outDir, QStringLiteral("sync_refused_") + theme + QStringLiteral("_900x700"));
}

} // namespace

// Runs the sign-in states and then the workspace states for each theme, and always returns 0.
int syncScreens(const QString& outDir) {
    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        signInStates(outDir, dark, theme);
        workspaceStates(outDir, dark, theme);
    }
    return 0;
}

} // namespace corvanta::shots
