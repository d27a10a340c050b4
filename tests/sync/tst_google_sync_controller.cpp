/*
 * Drives the sync controller through a SyncDesk harness that wires a Google service double, a
 * recording repository and preferences. Each test runs the controller's coroutine operations with
 * test::runTask, then checks the published SyncState, the stored rows and the HTTP routes the
 * Google double recorded. The tests cover session restore and sign-in, permission refusals, upload
 * passes (order, retries, quota errors, ordering of progress writes, overlapping calls) and remote
 * deletion. Every slot builds its own desk, so no state carries over between tests. Many tests
 * clear the recorded requests after the controller exists, so that restore traffic is not counted.
 */
#include "core/errors/app_error.h"
#include "features/library/domain/recording.h"
#include "features/sync/data/google_drive_service.h"
#include "features/sync/domain/sync_controller.h"
#include "app/wiring/sync_providers.h"
#include "features/sync/data/windows_dpapi_token_store.h"
#include "core/platform/preferences_store.h"
#include "support/run_task.h"
#include "support/secret_service.h"
#include "support/sync_desk.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvanta;
using test::SyncDesk;

namespace {

// The route as the Google double records it, method then path; uploadsSent counts exact matches,
// so this must match the recorded form character for character.
const QString uploadRoute = QStringLiteral("POST /upload/drive/v3/files");

// Counts upload requests since the last clearRequests; count returns qsizetype, which is narrowed
// to int so QCOMPARE can compare it with int literals.
int uploadsSent(const test::FakeGoogleService& google) {
    return static_cast<int>(google.routes().count(uploadRoute));
}

// Drive's answer to an upload into a full account.
QByteArray quotaAnswer() {
    // The answer carries both status 403 and the reason storageQuotaExceeded, which the controller
    // maps to driveFullMessage.
    return R"({"error":{"code":403,"message":"The user's Drive storage quota has been exceeded.",)"
           R"("errors":[{"reason":"storageQuotaExceeded","message":"The user's Drive storage quota has been exceeded."}]}})";
}

} // namespace

// Each private slot is a test that QTEST_MAIN runs in declaration order; a slot ending in _data
// supplies the rows for the slot of the same name.
class TestSyncController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Test mode sends QStandardPaths writable locations to test directories, so preferences and
    // recordings never touch the user's real data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // --- Session ---

    void firstUseRestoresTheStoredSession() {
        SyncDesk desk;
        // The provider is read directly, not through desk.controller(), so the state is seen right
        // after construction while the restore is still running; the default desk holds a stored
        // Google session.
        auto& sync = desk.container().read(syncControllerProvider);
        QVERIFY2(sync.state().restoringSession, "restoring until the restore ends");
        // The restore finishes asynchronously, so the test spins until restoringSession clears and
        // fails if that never happens.
        QVERIFY(test::waitUntil([&] { return !sync.state().restoringSession; }));
        QCOMPARE(sync.state(), (SyncState{.signedIn = true, .restoringSession = false,
                                          .accountEmail = QStringLiteral("packer@example.com")}));
    }

    void withoutAStoredTokenTheOperatorSignsInInTheBrowser() {
        SyncDesk desk({.googleSession = false});
        auto& sync = desk.controller();
        // The state shows no restore in progress right away, because there is no stored session to
        // restore.
        QCOMPARE(sync.state(), (SyncState{.restoringSession = false}));
        QList<SyncState> seen;
        // Snapshots the state at each changed signal; signIn must publish exactly twice, first
        // with signingIn set and then with the final signed-in state.
        connect(&sync, &ControllerBase::changed, this, [&] { seen << sync.state(); });
        test::runTask(sync.signIn());
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen[0].signingIn && !seen[0].signedIn);
        QCOMPARE(sync.state(), (SyncState{.signedIn = true, .restoringSession = false,
                                          .accountEmail = QStringLiteral("packer@example.com")}));
    }

    void aRefusedSignInShowsGooglesTextAndStaysSignedOut() {
        // Browser::refuse makes the double refuse the browser consent; the stored error must begin
        // with the controller's prefix, followed by Google's own text.
        SyncDesk desk({.googleSession = false, .browser = test::FakeGoogleService::Browser::refuse});
        auto& sync = desk.controller();
        test::runTask(sync.signIn());
        QVERIFY(!sync.state().signedIn && !sync.state().signingIn);
        QVERIFY2(sync.state().error.value_or(QString()).startsWith(QStringLiteral("Google ปฏิเสธการเข้าสู่ระบบ: ")),
                 qPrintable(sync.state().error.value_or(QStringLiteral("<none>"))));
    }

    void aLockedKeyringKeepsTheStoredSessionForALaterAttempt() {
        SyncDesk desk;
        // The keyring is locked before the controller is created, so the restore meets a locked
        // secret service.
        QVERIFY(test::lockSecretService());
        // This guard's destructor unlocks the keyring even when a QVERIFY returns early, so later
        // tests do not inherit a locked keyring.
        struct Unlock {
            ~Unlock() { test::unlockSecretService(); }
        } unlockAtEnd;
        auto& sync = desk.controller();
        // A locked keyring yields secretStoreUnavailableMessage, but the stored token stays and no
        // Google request is sent.
        QCOMPARE(sync.state(), (SyncState{.restoringSession = false, .error = SyncController::secretStoreUnavailableMessage}));
        QVERIFY2(desk.accounts.preferences->containsKey(WindowsDpapiTokenStore::storageKey), "the token stays");
        QVERIFY(desk.google->requests().isEmpty());

        // Still locked: said again, and no browser sign-in that could not be stored either.
        test::runTask(sync.signIn());
        QCOMPARE(sync.state(), (SyncState{.restoringSession = false, .error = SyncController::secretStoreUnavailableMessage}));
        // openedAddresses lists the URLs the browser was asked to open; it stays empty because
        // signIn does not fall back to a browser sign-in whose token could not be stored.
        QVERIFY(desk.google->openedAddresses.isEmpty());

        QVERIFY(test::unlockSecretService());
        // Once the keyring is unlocked, signIn reuses the token that was kept in preferences.
        test::runTask(sync.signIn());
        QCOMPARE(sync.state(), (SyncState{.signedIn = true, .restoringSession = false,
                                          .accountEmail = QStringLiteral("packer@example.com")}));
        QVERIFY2(desk.google->openedAddresses.isEmpty(), "the stored token was used, not the browser");
    }

    void aDamagedTokenIsRemovedAndTheBrowserAsked() {
        SyncDesk desk;
        // An unreadable value is put under the token key before the controller exists; the restore
        // must discard it, end signed out with no error, and remove the key.
        test::runTask(desk.accounts.preferences->setString(WindowsDpapiTokenStore::storageKey, QStringLiteral("AAAAbroken==")));
        auto& sync = desk.controller();
        QCOMPARE(sync.state(), (SyncState{.restoringSession = false}));
        QVERIFY(!desk.accounts.preferences->containsKey(WindowsDpapiTokenStore::storageKey));
        test::runTask(sync.signIn());
        QVERIFY(sync.state().signedIn);
        // Exactly one address opened: the sign-in went through the browser once.
        QCOMPARE(desk.google->openedAddresses.size(), 1);
    }

    void signOutForgetsTheSession() {
        SyncDesk desk;
        auto& sync = desk.controller();
        // signOut returns the state to its defaults and the drive service itself reports signed
        // out.
        test::runTask(sync.signOut());
        QCOMPARE(sync.state(), (SyncState{.restoringSession = false}));
        QVERIFY(!desk.container().read(googleDriveServiceProvider).isSignedIn());
    }

    // --- Permissions ---

    void operationsWithoutTheirPermissionAreRefused_data() {
        // operation picks the call under test (0 upload, 1 sign-in, 2 sign-out, 3 remote delete);
        // missing holds the AppPermission as an int for QFETCH.
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("missing");
        QTest::newRow("upload") << 0 << int(AppPermission::syncUpload);
        QTest::newRow("sign-in") << 1 << int(AppPermission::syncGoogleSignIn);
        // Sign-out is guarded by the same permission as sign-in.
        QTest::newRow("sign-out") << 2 << int(AppPermission::syncGoogleSignIn);
        QTest::newRow("remote delete") << 3 << int(AppPermission::syncRemoteDelete);
    }
    void operationsWithoutTheirPermissionAreRefused() {
        QFETCH(int, operation);
        QFETCH(int, missing);
        // Starting from every permission and dropping only the one under test means any refusal
        // comes from that permission alone.
        auto permissions = allAppPermissions;
        permissions.remove(AppPermission(missing));
        SyncDesk desk({.permissions = permissions});
        // The pending row gives the upload work to do, and the uploaded row with a file id gives
        // remote delete a target, so a silent no-op cannot pass as a refusal.
        desk.addRecording(QStringLiteral("TH1"), SyncStatus::pending);
        auto uploaded = desk.addRecording(QStringLiteral("TH2"), SyncStatus::uploaded);
        test::runTask(desk.repository->markUploaded(uploaded.uuid, QStringLiteral("file-9"), QStringLiteral("u"),
                                                    QStringLiteral("u"), QStringLiteral("packer@example.com")));
        auto& sync = desk.controller();
        const auto before = desk.rows();
        // Restore traffic is cleared so the routes check sees only what the refused operation
        // sent.
        desk.google->clearRequests();

        if (operation == 0) test::runTask(sync.uploadPending());
        if (operation == 1) test::runTask(sync.signIn());
        if (operation == 2) test::runTask(sync.signOut());
        if (operation == 3) test::runTask(sync.deleteRemote(desk.row(uploaded.uuid)));

        // Each refused operation reports noPermissionMessage, keeps the session, sends nothing and
        // leaves every row as it was.
        QCOMPARE(sync.state().error, std::optional<QString>(SyncController::noPermissionMessage));
        QVERIFY2(sync.state().signedIn, "the session is untouched");
        QCOMPARE(desk.google->routes(), QStringList());
        QVERIFY2(desk.rows() == before, "no row changed");
    }

    void aPassWhileSignedOutAsksForTheSignIn() {
        SyncDesk desk({.googleSession = false});
        auto queued = desk.addRecording(QStringLiteral("TH1"), SyncStatus::pending);
        auto& sync = desk.controller();
        test::runTask(sync.uploadPending());
        // Without a session, the pass reports notSignedInMessage and the queued row stays pending
        // rather than being marked failed.
        QCOMPARE(sync.state().error, std::optional<QString>(SyncController::notSignedInMessage));
        QCOMPARE(desk.row(queued.uuid).syncStatus, SyncStatus::pending);
    }

    // --- Upload pass ---

    void aPassWithAnEmptyQueueTouchesNothing() {
        SyncDesk desk;
        // localOnly rows are not in the upload queue, so the queue here is empty.
        desk.addRecording(QStringLiteral("TH-LOCAL"), SyncStatus::localOnly);
        auto& sync = desk.controller();
        const auto before = desk.rows();
        desk.google->clearRequests();
        QList<bool> uploading;
        // Even an empty pass publishes uploading true and then false, so observers always see a
        // start and an end.
        connect(&sync, &ControllerBase::changed, this, [&] { uploading << sync.state().uploading; });
        test::runTask(sync.uploadPending());
        QCOMPARE(uploading, (QList<bool>{true, false}));
        QCOMPARE(desk.google->routes(), QStringList());
        QVERIFY(desk.rows() == before);
        // syncWrites logs the repository's sync writes; an empty log means no row was touched.
        QVERIFY(desk.repository->syncWrites.isEmpty());
    }

    // Newest first, one at a time; the share link, the account and the log row are stored.
    void aPassUploadsTheQueueNewestFirst() {
        SyncDesk desk;
        auto older = desk.addRecording(QStringLiteral("TH-OLD"), SyncStatus::pending);
        auto local = desk.addRecording(QStringLiteral("TH-LOCAL"), SyncStatus::localOnly);
        // Rows count as newer in the order they are added; failed rows are queued again along with
        // pending ones, while localOnly is skipped, giving two uploads.
        auto newer = desk.addRecording(QStringLiteral("TH-NEW"), SyncStatus::failed);
        auto& sync = desk.controller();
        desk.google->clearRequests();
        test::runTask(sync.uploadPending());

        QCOMPARE(uploadsSent(*desk.google), 2);
        const auto& files = desk.google->files;
        QStringList uploadedNames;
        // The double's file list also holds files that are not recordings; keeping only mp4 files
        // leaves the recordings in upload order.
        for (const auto& file : files)
            if (file.mimeType == QLatin1String("video/mp4")) uploadedNames << file.name;
        QCOMPARE(uploadedNames, (QStringList{"TH-NEW.mp4", "TH-OLD.mp4"}));
        for (const auto& uuid : {older.uuid, newer.uuid}) {
            const auto row = desk.row(uuid);
            QCOMPARE(row.syncStatus, SyncStatus::uploaded);
            QCOMPARE(row.syncProgress, std::optional<double>(1.0));
            QCOMPARE(row.googleAccountEmail, std::optional<QString>(QStringLiteral("packer@example.com")));
            // Every uploaded row has a file id, and its share link equals its Drive link.
            QVERIFY(row.driveFileId && row.shareUrl && row.shareUrl == row.driveUrl);
            QVERIFY(!row.syncError);
        }
        QCOMPARE(desk.row(local.uuid).syncStatus, SyncStatus::localOnly);
        QCOMPARE(sync.state().uploading, false);
        // Each log row names the shop and the station of the settings.
        const auto rows = desk.google->sheetRows.value(QStringLiteral("sheet-1"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1][6].toString(), QStringLiteral("ร้านของดี"));
        QCOMPARE(rows[1][7].toString(), QStringLiteral("โต๊ะแพ็ก 1"));
    }

    void aFailedUploadKeepsItsTextAndTheNextPassRetriesIt() {
        SyncDesk desk;
        auto first = desk.addRecording(QStringLiteral("TH-A"), SyncStatus::pending);
        auto second = desk.addRecording(QStringLiteral("TH-B"), SyncStatus::pending);
        auto& sync = desk.controller();
        // answerNext fails only the next matching request with 500; the newest recording, TH-B,
        // receives it and the older one still goes up.
        desk.google->answerNext(QStringLiteral("POST"), QStringLiteral("/upload/drive/v3/files"), 500,
                                R"({"error":{"code":500,"message":"Backend Error"}})");
        test::runTask(sync.uploadPending());

        // The newest failed; the pass went on with the older one.
        const auto failed = desk.row(second.uuid);
        QCOMPARE(failed.syncStatus, SyncStatus::failed);
        QVERIFY2(failed.syncError.value_or(QString()).contains(QStringLiteral("Backend Error")),
                 qPrintable(failed.syncError.value_or(QStringLiteral("<none>"))));
        QCOMPARE(desk.row(first.uuid).syncStatus, SyncStatus::uploaded);
        // A per-recording failure is stored on its row and does not set the controller's error.
        QCOMPARE(sync.state().error, std::nullopt);

        desk.google->clearRequests();
        test::runTask(sync.uploadPending());
        // The second pass sends only the recording that failed: one upload.
        QCOMPARE(uploadsSent(*desk.google), 1);
        const auto retried = desk.row(second.uuid);
        QCOMPARE(retried.syncStatus, SyncStatus::uploaded);
        QVERIFY(!retried.syncError);
    }

    // A full Drive fails every remaining recording of the pass with the operator's text.
    void aFullDriveIsStoredInTheOperatorsWords() {
        SyncDesk desk;
        auto a = desk.addRecording(QStringLiteral("TH-A"), SyncStatus::pending);
        auto b = desk.addRecording(QStringLiteral("TH-B"), SyncStatus::pending);
        auto& sync = desk.controller();
        // The trailing 2 answers the next two uploads with the quota error, so both recordings of
        // the pass receive it.
        desk.google->answerNext(QStringLiteral("POST"), QStringLiteral("/upload/drive/v3/files"), 403, quotaAnswer(), 2);
        test::runTask(sync.uploadPending());
        for (const auto& uuid : {a.uuid, b.uuid}) {
            QCOMPARE(desk.row(uuid).syncStatus, SyncStatus::failed);
            // The row stores the operator message, not Google's raw error text.
            QCOMPARE(desk.row(uuid).syncError, std::optional<QString>(SyncController::driveFullMessage));
        }
        QCOMPARE(sync.state().error, std::nullopt);
    }

    void friendlyErrorRecognisesAFullDrive_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // A full Drive is recognised by the storageQuotaExceeded reason or by status 507; any
        // other text is returned unchanged.
        QTest::newRow("quota reason") << "Google API error 403 Forbidden: quota (storageQuotaExceeded)"
                                      << SyncController::driveFullMessage;
        QTest::newRow("status text") << "Google API error 507 Insufficient Storage" << SyncController::driveFullMessage;
        QTest::newRow("other") << "ไม่พบไฟล์วิดีโอสำหรับอัปโหลด" << "ไม่พบไฟล์วิดีโอสำหรับอัปโหลด";
    }
    void friendlyErrorRecognisesAFullDrive() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // friendlyError takes an exception_ptr, so it can be handed whatever a coroutine caught;
        // here it wraps an HttpError built from plain text.
        QCOMPARE(SyncController::friendlyError(std::make_exception_ptr(HttpError(text))), shown);
    }

    void aRowLeftUploadingIsNotTaken() {
        SyncDesk desk;
        auto stuck = desk.addRecording(QStringLiteral("TH-STUCK"), SyncStatus::pending);
        // Setting progress to 0.4 leaves the row in uploading status, as asserted below; a pass
        // must not pick up such a row, and its progress must stay.
        test::runTask(desk.repository->updateUploadProgress(stuck.uuid, 0.4));
        auto& sync = desk.controller();
        desk.google->clearRequests();
        test::runTask(sync.uploadPending());
        QCOMPARE(uploadsSent(*desk.google), 0);
        const auto row = desk.row(stuck.uuid);
        QCOMPARE(row.syncStatus, SyncStatus::uploading);
        QCOMPARE(row.syncProgress, std::optional<double>(0.4));
    }

    // Progress writes land slowly; every one is written, in order, before the final status.
    void aLateProgressWriteNeverOverwritesTheFinalStatus() {
        // With 1 KiB chunks an 8 KiB file gives eight chunk writes; adding progress 0 and the
        // final status makes the ten writes that are expected at minimum.
        SyncDesk desk({.uploadChunkSize = 1024});
        auto clip = desk.addRecording(QStringLiteral("TH-SLOW"), SyncStatus::pending, 8 * 1024);
        auto& sync = desk.controller();
        // Each progress write is delayed 40 ms, so writes that were not awaited would land after
        // the final status.
        desk.repository->progressDelay = std::chrono::milliseconds(40);
        test::runTask(sync.uploadPending());

        const auto& writes = desk.repository->syncWrites;
        QVERIFY2(writes.size() >= 10, qPrintable(writes.join(", ")));
        QCOMPARE(writes.last(), QStringLiteral("uploaded"));
        QCOMPARE(writes.first(), QStringLiteral("progress 0"));
        double last = -1;
        for (qsizetype i = 0; i + 1 < writes.size(); ++i) {
            QVERIFY2(writes[i].startsWith(QStringLiteral("progress ")), qPrintable(writes.join(", ")));
            // mid(9) drops the nine characters of "progress " and leaves the fraction, which must
            // never go down.
            const double fraction = writes[i].mid(9).toDouble();
            QVERIFY2(fraction >= last, qPrintable(writes.join(", ")));
            last = fraction;
        }
        // The last progress write before the final status reports the whole file, 1.0.
        QCOMPARE(last, 1.0);
        // Nothing arrives after the pass either.
        QTest::qWait(200);
        QCOMPARE(writes.last(), QStringLiteral("uploaded"));
        const auto row = desk.row(clip.uuid);
        QCOMPARE(row.syncStatus, SyncStatus::uploaded);
        QCOMPARE(row.syncProgress, std::optional<double>(1.0));
    }

    // The same for a failed upload: its progress writes end before "failed" is written.
    void aFailureIsWrittenAfterTheProgressWrites() {
        SyncDesk desk({.uploadChunkSize = 1024});
        auto clip = desk.addRecording(QStringLiteral("TH-SLOW"), SyncStatus::pending, 8 * 1024);
        auto& sync = desk.controller();
        desk.repository->progressDelay = std::chrono::milliseconds(40);
        // The log row fails after the file went up.
        desk.google->answerNext(QStringLiteral("POST"), QStringLiteral("/v4/spreadsheets/.*:append"), 500,
                                R"({"error":{"code":500,"message":"Sheet Error"}})");
        test::runTask(sync.uploadPending());
        QVERIFY2(desk.repository->syncWrites.last().startsWith(QStringLiteral("failed ")),
                 qPrintable(desk.repository->syncWrites.join(", ")));
        QTest::qWait(200);
        const auto row = desk.row(clip.uuid);
        QCOMPARE(row.syncStatus, SyncStatus::failed);
        // The row keeps the sheet failure's text as its error.
        QVERIFY(row.syncError.value_or(QString()).contains(QStringLiteral("Sheet Error")));
    }

    // While a pass runs: another pass and a sign-out change nothing; what is queued meanwhile waits.
    void aRunningPassIsLeftAlone() {
        SyncDesk desk({.uploadChunkSize = 1024});
        auto first = desk.addRecording(QStringLiteral("TH-A"), SyncStatus::pending, 4096);
        auto& sync = desk.controller();
        desk.repository->progressDelay = std::chrono::milliseconds(30);

        bool passDone = false;
        // The lambda wraps the pass so its end can be observed; QCoro tasks start eagerly, so
        // uploading is already true when pass() returns.
        auto pass = [&]() -> QCoro::Task<> {
            co_await sync.uploadPending();
            passDone = true;
        };
        // running must stay in scope until passDone, because it holds the started pass.
        auto running = pass();
        QVERIFY(sync.state().uploading);
        // This row is added after the running pass took its queue, so it must still be pending
        // when that pass ends.
        auto late = desk.addRecording(QStringLiteral("TH-LATE"), SyncStatus::pending);

        // The spy counts changed signals from here on; the second pass and the sign-out must
        // publish nothing and leave the state unchanged.
        QSignalSpy published(&sync, &ControllerBase::changed);
        const auto during = sync.state();
        test::runTask(sync.uploadPending());
        test::runTask(sync.signOut());
        QCOMPARE(published.count(), 0);
        QCOMPARE(sync.state(), during);
        // The sign-out made during the pass did not sign the drive service out.
        QVERIFY(desk.container().read(googleDriveServiceProvider).isSignedIn());

        QVERIFY(test::waitUntil([&] { return passDone; }));
        QCOMPARE(uploadsSent(*desk.google), 1);
        QCOMPARE(desk.row(first.uuid).syncStatus, SyncStatus::uploaded);
        QCOMPARE(desk.row(late.uuid).syncStatus, SyncStatus::pending);
        QVERIFY(sync.state().signedIn && !sync.state().uploading);
    }

    // --- Remote delete ---

    void deleteRemoteRemovesTheDriveFileAndItsFields() {
        SyncDesk desk;
        auto clip = desk.addRecording(QStringLiteral("TH-A"), SyncStatus::pending);
        auto& sync = desk.controller();
        test::runTask(sync.uploadPending());
        const auto uploaded = desk.row(clip.uuid);
        desk.google->clearRequests();
        test::runTask(sync.deleteRemote(uploaded));
        // The only request is one DELETE for the recording's Drive file id.
        QCOMPARE(desk.google->routes(), QStringList{QStringLiteral("DELETE /drive/v3/files/") + *uploaded.driveFileId});
        const auto row = desk.row(clip.uuid);
        // The row returns to localOnly with its Drive fields and progress cleared, while its local
        // path stays.
        QCOMPARE(row.syncStatus, SyncStatus::localOnly);
        QVERIFY(!row.driveFileId && !row.driveUrl && !row.shareUrl && !row.syncProgress);
        QCOMPARE(row.localPath, uploaded.localPath);
    }

    void deleteRemoteWithoutAFileIdDoesNothing() {
        SyncDesk desk;
        // The row is marked uploaded but markUploaded is never called, so it has no driveFileId;
        // deleteRemote sends nothing and keeps the status.
        auto clip = desk.addRecording(QStringLiteral("TH-A"), SyncStatus::uploaded);
        auto& sync = desk.controller();
        desk.google->clearRequests();
        test::runTask(sync.deleteRemote(desk.row(clip.uuid)));
        QCOMPARE(desk.google->routes(), QStringList());
        QCOMPARE(desk.row(clip.uuid).syncStatus, SyncStatus::uploaded);
    }

    void aFailedRemoteDeleteIsPassedOnAndChangesNothing() {
        SyncDesk desk;
        auto clip = desk.addRecording(QStringLiteral("TH-A"), SyncStatus::pending);
        auto& sync = desk.controller();
        test::runTask(sync.uploadPending());
        const auto uploaded = desk.row(clip.uuid);
        desk.google->answerNext(QStringLiteral("DELETE"), QStringLiteral("/drive/v3/files/.*"), 500,
                                R"({"error":{"code":500,"message":"Backend Error"}})");
        const auto before = sync.state();
        // Unlike an upload failure, a failed remote delete throws AppError to the caller, and
        // neither the row nor the controller state changes.
        QVERIFY_THROWS_EXCEPTION(AppError, test::runTask(sync.deleteRemote(uploaded)));
        QCOMPARE(desk.row(clip.uuid), uploaded);
        QCOMPARE(sync.state(), before);
    }
};

// QTEST_MAIN supplies main; the moc include is required because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestSyncController)
#include "tst_google_sync_controller.moc"
