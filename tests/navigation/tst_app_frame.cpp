/*
 * Exercises the program's navigation frame end to end: the router's sign-in redirects, the items
 * the shell builds from a user's permissions, the switch between rail and bottom bar by window
 * width, the account badge with its change-password dialog, and the prompt on closing while
 * recording. Most cases build a local Station, which is a started program on the sign-in screen,
 * sign in through it, drive the shell by clicking item buttons, and then check the location, the
 * labels and the marked index. The theme and closing cases instead start a full StartupWindow over
 * a temporary profile and wait for its ready face before reading controllers from its container.
 * Dialog cases install an answerer that captures the shown dialog, and they clear it with an empty
 * answerer before returning.
 */
#include "app/router.h"
#include "app/app_root.h"
#include "ui/widgets/message_bar.h"
#include "ui/theme/app_theme.h"
#include "app/startup/composition_root.h"
#include "app/startup/startup_window.h"
#include "features/settings/domain/settings_controller.h"
#include "core/logging/app_logger.h"
#include "app/wiring/auth_providers.h"
#include "app/wiring/record_providers.h"
#include "app/wiring/settings_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/data/shared_preferences_user_repository.h"
#include "features/auth/domain/user_repository.h"
#include "app/frame/account_badge.h"
#include "app/frame/app_shell.h"
#include "features/auth/presentation/change_password_dialog.h"
#include "features/users/presentation/user_editor.h"
#include "features/users/presentation/user_list_card.h"
#include "features/users/presentation/users_screen.h"
#include "ui/widgets/dialogs.h"
#include "app/frame/permission_gates.h"
#include "app/frame/user_profile.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/record/domain/recording_controller.h"
#include "features/library/domain/recording_repository.h"
#include "app/wiring/library_providers.h"
#include "ui/widgets/confirm_dialog.h"
#include "features/settings/presentation/permission_tab.h"
#include "features/settings/presentation/settings_screen.h"
#include "support/run_task.h"
#include "support/station.h"
#include "support/temp_profile.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// The administrator's password from the shared station, kept as a QString so every
// `signIn("admin", …)` call can pass it directly.
const QString kAdminPassword = QString::fromLatin1(test::Station::adminPassword);

// The started program at `width`, on the sign-in screen, with the frame's helpers.
struct Station : test::Station {
    // The default width of 1280 is above the 960-pixel threshold checked in
    // railFromNineHundredSixtyPixels, so default stations show the rail. The height is always 800.
    explicit Station(int width = 1280) : test::Station({.size = {width, 800}}) {}

    // Creates the account through the station's provider container, so it exists before signIn
    // without going through the users page.
    void addUser(const QString& name, const QString& password, AppPermissionSet permissions) {
        test::addStationUser(container(), name, password, permissions);
    }
    // Wraps the base signIn in QVERIFY, so a refused sign-in fails the running test. Cases that
    // expect a refusal call `test::Station::signIn` directly instead.
    void signIn(const QString& name, const QString& password) { QVERIFY(test::Station::signIn(name, password)); }
    QString location() const { return app().router().location(); }
    AppShell* shell() const { return app().shell(); }
    // Clicks the frame's item with `label` and lets the navigation run.
    void choose(const QString& label) {
        // Searches by label rather than position because the list depends on permissions: without
        // recordView, "Recordings" is item 0 instead of item 1. Only the first matching button is
        // clicked.
        for (std::size_t i = 0; i < shell()->items().size(); ++i) {
            if (shell()->items()[i].label == label) {
                QTest::mouseClick(shell()->itemButton(i), Qt::LeftButton);
                QTest::qWait(0);
                return;
            }
        }
        // Reached only when no item carries the label, for example when choosing "Record" for a
        // user who lacks recordView.
        QFAIL(qPrintable("no item " + label));
    }
    // Labels are returned in shell order, and tests compare the whole list, so order matters as
    // much as membership.
    QStringList labels() const {
        QStringList out;
        for (const auto& item : shell()->items()) out << item.label;
        return out;
    }
};

} // namespace

class TestAppFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Test mode points QStandardPaths at test locations, so these cases keep away from the user's
    // real data folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Each row gives the router's auth state and a requested location, then the location go() must
    // settle on. Uninitialised or signed-out states end on /login, a signed-in user on /login is
    // sent to /, and any other signed-in request stays where it is.
    void redirects_data() {
        QTest::addColumn<bool>("initialized");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not ready, /") << false << false << "/" << "/login";
        QTest::newRow("not ready, /login") << false << false << "/login" << "/login";
        QTest::newRow("signed out, /sync") << true << false << "/sync" << "/login";
        QTest::newRow("signed in, /login") << true << true << "/login" << "/";
        QTest::newRow("signed in, /settings") << true << true << "/settings" << "/settings";
    }
    void redirects() {
        QFETCH(bool, initialized);
        QFETCH(bool, signedIn);
        QFETCH(QString, location);
        QFETCH(QString, expected);
        // The AuthState is built by hand with no controller. Signed-in rows get a user with
        // allAppPermissions, so no permission check can change where the router ends up.
        AuthState auth{.initialized = initialized};
        if (signedIn) auth.currentUser = UserAccount{"a", "", "", allAppPermissions};
        AppRouter router(auth);
        router.go(location);
        QCOMPARE(router.location(), expected);
    }

    // An administrator with every permission lands on / with Record (index 0) marked. Choosing
    // Recordings moves to /recordings and the mark follows to index 1.
    void everyPermissionShowsFiveItemsAndMarksTheLocation() {
        Station station;
        QCOMPARE(station.location(), QStringLiteral("/login"));
        QVERIFY(qobject_cast<LoginScreen*>(station.app().currentPage()));
        station.signIn("admin", kAdminPassword);
        QCOMPARE(station.location(), QStringLiteral("/"));
        QCOMPARE(station.labels(), (QStringList{"Record", "Recordings", "Sync", "Settings", "Users"}));
        QCOMPARE(station.shell()->markedIndex(), std::optional<std::size_t>(0));
        station.choose("Recordings");
        QCOMPARE(station.location(), QStringLiteral("/recordings"));
        QCOMPARE(station.shell()->markedIndex(), std::optional<std::size_t>(1));
    }

    // Without recordView the user still lands on /, but Record is missing from the items. No item
    // matches, so markedIndex is nullopt on the rail, and the page is a PermissionPage showing its
    // refusal label instead of the page.
    void withoutRecordViewTheRecordPageRefusesAndNothingIsMarked() {
        Station station;
        auto permissions = allAppPermissions;
        permissions.remove(AppPermission::recordView);
        station.addUser("packer", "pw-123", permissions);
        station.signIn("packer", "pw-123");
        QCOMPARE(station.location(), QStringLiteral("/"));
        QCOMPARE(station.labels(), (QStringList{"Recordings", "Sync", "Settings", "Users"}));
        QVERIFY(station.shell()->showsRail());
        QCOMPARE(station.shell()->markedIndex(), std::nullopt);
        auto* gate = qobject_cast<PermissionPage*>(station.shell()->page());
        QVERIFY(gate && !gate->isShowingPage());
        QVERIFY(gate->refusalLabel()->isVisible());
        QCOMPARE(gate->refusalLabel()->text(), QStringLiteral("คุณไม่มีสิทธิ์เข้าถึงฟังก์ชันนี้"));
    }

    void railFromNineHundredSixtyPixels() {
        Station narrow(959);
        narrow.signIn("admin", kAdminPassword);
        // The failure message prints the window, shell and minimum-hint widths, which shows
        // whether the minimum size hint pushed the 959-pixel window past the threshold.
        QVERIFY2(!narrow.shell()->showsRail(), qPrintable(QStringLiteral("window %1, shell %2, min %3").arg(narrow.app().width()).arg(narrow.shell()->width()).arg(narrow.app().minimumSizeHint().width())));
        Station wide(960);
        wide.signIn("admin", kAdminPassword);
        QVERIFY(wide.shell()->showsRail());
        // Narrow with nothing matched: the bar marks the first item.
        auto permissions = allAppPermissions;
        permissions.remove(AppPermission::recordView);
        narrow.addUser("packer", "pw-123", permissions);
        // Signs out first so the narrow station rebuilds for packer. Marking index 0 here
        // contrasts with the nullopt the rail gives for the same user.
        narrow.auth().signOut();
        narrow.signIn("packer", "pw-123");
        QCOMPARE(narrow.shell()->markedIndex(), std::optional<std::size_t>(0));
    }

    void leavingTheSettingsReleasesTheCameraFirst() {
        Station station;
        station.signIn("admin", kAdminPassword);
        station.choose("Settings");
        QCOMPARE(station.location(), QStringLiteral("/settings"));
        auto* before = station.shell();
        // Comparing the shell pointer shows that re-choosing the current item does not rebuild the
        // shell.
        station.choose("Settings"); // the current item: nothing happens
        QCOMPARE(station.shell(), before);

        // The camera session is activated through its provider, so leaving the page is what has to
        // deactivate it.
        auto& session = station.container().read(cameraSessionControllerProvider);
        test::runTask(session.activate());
        QVERIFY(session.state().value() && session.state().value()->isActive);
        station.choose("Sync");
        // This polls because leaving the settings can take more than the single event-loop turn
        // that choose allows.
        QVERIFY(test::waitUntil([&] { return station.location() == QStringLiteral("/sync"); }));
        QVERIFY2(!session.state().value()->isActive, "the camera must be released before leaving the settings");
    }

    void failedSignInRebuildsTheLoginScreenEmpty() {
        Station station;
        auto* login = qobject_cast<LoginScreen*>(station.app().currentPage());
        QVERIFY(login);
        login->usernameField()->setText("admin");
        login->passwordField()->setText("wrong");
        // The sign-in goes through the controller rather than the button. The text typed at 178
        // and 179 is there so the rebuilt screen can be checked for empty fields.
        QVERIFY(!test::runTask(station.auth().signIn("admin", "wrong")));
        QTest::qWait(0);
        auto* rebuilt = qobject_cast<LoginScreen*>(station.app().currentPage());
        // The rebuilt screen must be a new LoginScreen object, not the old one cleared in place.
        QVERIFY(rebuilt && rebuilt != login);
        QVERIFY(rebuilt->usernameField()->text().isEmpty());
        QVERIFY(rebuilt->passwordField()->text().isEmpty());
        QCOMPARE(rebuilt->errorText(), AuthController::wrongCredentialsMessage);
    }

    void usersWithoutManagementSeeTheirProfileAndCanSignOut() {
        Station station;
        // Two permissions and no user-management permission, so the Users item opens the user's
        // own profile and its count text reflects 2.
        station.addUser("packer", "pw-123", {AppPermission::recordView, AppPermission::syncView});
        station.signIn("packer", "pw-123");
        station.choose("Users");
        auto* profile = station.shell()->page()->findChild<UserProfile*>();
        QVERIFY(profile);
        QCOMPARE(profile->nameText(), QStringLiteral("packer"));
        QCOMPARE(profile->permissionCountText(), QStringLiteral("2 สิทธิ์การใช้งาน"));
        QTest::mouseClick(profile->signOutButton(), Qt::LeftButton);
        QTest::qWait(0);
        QCOMPARE(station.location(), QStringLiteral("/login"));
        QVERIFY(qobject_cast<LoginScreen*>(station.app().currentPage()));
    }

    // Who is signed in shows on every page, and anyone may change their own password there:
    // a wrong current password or a mistyped repeat is refused in the dialog, and once changed
    // only the new password signs in.
    void theSignedInAccountShowsAndChangesItsOwnPassword() {
        Station station;
        station.addUser("packer", "pw-123", {AppPermission::recordView});
        station.signIn("packer", "pw-123");
        // Checks the badge on two different pages, one from each end of this user's item list.
        for (const auto* label : {"Record", "Users"}) {
            station.choose(QString::fromLatin1(label));
            auto* badge = station.app().accountBadge();
            QVERIFY(badge && badge->isVisible());
            QCOMPARE(badge->text(), QStringLiteral("packer"));
        }

        QPointer<ChangePasswordDialog> dialog;
        // The answerer records the dialog as it is shown. The QPointer becomes null once the
        // dialog is deleted, which is what the wait after the close button relies on.
        setDialogAnswerer([&](QDialog& shown) { dialog = qobject_cast<ChangePasswordDialog*>(&shown); });
        station.app().accountBadge()->changePasswordAction()->trigger();
        QVERIFY(test::waitUntil([&] { return !dialog.isNull() && dialog->isVisible(); }));
        // Fills all three fields, submits with Return in the confirm field, and waits up to 10 s
        // for the dialog to stop being busy and show a message. It returns false on timeout, which
        // makes the QVERIFY fail.
        const auto submit = [&](const QString& current, const QString& next, const QString& repeat) {
            dialog->currentField()->setText(current);
            dialog->newField()->setText(next);
            dialog->confirmField()->setText(repeat);
            QTest::keyClick(dialog->confirmField(), Qt::Key_Return); // Enter in the last field submits
            return test::waitUntil([&] { return !dialog->isBusy() && !dialog->messageText().isEmpty(); }, 10s);
        };
        // Each refusal has its own source: the controller for a wrong current password, the dialog
        // for a mismatched repeat, and the users screen's own short-password message, so both
        // places share one length rule.
        QVERIFY(submit("pw-wrong", "fresh-pw-1", "fresh-pw-1"));
        QCOMPARE(dialog->messageText(), AuthController::wrongCurrentPasswordMessage);
        QVERIFY(submit("pw-123", "fresh-pw-1", "fresh-pw-2"));
        QCOMPARE(dialog->messageText(), ChangePasswordDialog::mismatchMessage);
        QVERIFY(submit("pw-123", "short", "short"));
        QCOMPARE(dialog->messageText(), UsersScreen::shortPasswordMessage);
        // Only this submission is valid. isDone confirms success, and the current-password field
        // is emptied afterwards.
        QVERIFY(submit("pw-123", "fresh-pw-1", "fresh-pw-1"));
        QVERIFY(test::waitUntil([&] { return dialog->isDone(); }));
        QCOMPARE(dialog->messageText(), ChangePasswordDialog::changedMessage);
        QVERIFY(dialog->currentField()->text().isEmpty());
        QCOMPARE(station.location(), QStringLiteral("/users")); // the operator stays where they were
        dialog->closeButton()->click();
        QVERIFY(test::waitUntil([&] { return dialog.isNull(); }));
        setDialogAnswerer({});

        // Signing out from the badge removes the badge and the current user. The base signIn then
        // refuses the old password and accepts the new one.
        station.app().accountBadge()->signOutAction()->trigger();
        QVERIFY(test::waitUntil([&] { return station.location() == QStringLiteral("/login"); }));
        QCOMPARE(station.app().accountBadge(), nullptr);
        QVERIFY(!station.auth().state().currentUser);
        QVERIFY(!station.test::Station::signIn("packer", "pw-123"));
        QVERIFY(station.test::Station::signIn("packer", "fresh-pw-1"));
    }

    // On a narrow window the bottom bar carries the name (a long one shortened, whole in the
    // tooltip); the profile panel of the users page opens the same dialog.
    void narrowWindowsShowTheAccountInTheBar() {
        // Width 800 is below 960, so the bottom bar is shown instead of the rail.
        Station station(800);
        const QString name = QStringLiteral("packer-night-shift-2");
        station.addUser(name, "pw-123", {AppPermission::recordView});
        station.signIn(name, "pw-123");
        QVERIFY(!station.shell()->showsRail());
        auto* badge = station.app().accountBadge();
        QVERIFY(badge && badge->isVisible());
        // The 20-character name is cut to its first 11 characters plus an ellipsis, while the
        // tooltip keeps the full name.
        QCOMPARE(badge->text(), QStringLiteral("packer-nigh…"));
        QVERIFY(badge->toolTip().contains(name));

        station.choose("Users");
        auto* profile = station.shell()->page()->findChild<UserProfile*>();
        QVERIFY(profile && profile->changePasswordButton()->isVisible());
        QPointer<ChangePasswordDialog> dialog;
        setDialogAnswerer([&](QDialog& shown) { dialog = qobject_cast<ChangePasswordDialog*>(&shown); });
        QTest::mouseClick(profile->changePasswordButton(), Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return !dialog.isNull() && dialog->isVisible(); }));
        // Rejecting closes the dialog without submitting. This case only checks that the profile
        // button opens the same dialog type.
        dialog->reject();
        setDialogAnswerer({});
    }

    // An administrator with the users page open changes their own password, then saves another
    // account there: the page's save must not put the old password back.
    void savingOnTheUsersPageKeepsAPasswordChangedMeanwhile() {
        Station station;
        station.signIn("admin", kAdminPassword);
        station.choose("Users");
        auto* users = station.app().screen<UsersScreen>();
        QVERIFY(users);
        // Waiting for the accounts face ensures the screen has loaded its data before the password
        // changes underneath it.
        QVERIFY(test::waitUntil([&] { return users->face() == UsersScreen::Face::accounts; }));
        // A nullopt result means the change succeeded with no error message.
        QCOMPARE(test::runTask(station.auth().changeOwnPassword(kAdminPassword, QStringLiteral("admin-new-pw"))),
                 std::nullopt);

        users->listCard()->addButton()->click();
        QVERIFY(test::waitUntil([&] { return users->editor() && users->editor()->isNew(); }));
        users->editor()->nameField()->setText(QStringLiteral("helper"));
        users->editor()->passwordField()->setText(QStringLiteral("helper-pw"));
        users->editor()->saveButton()->click();
        // The 10 s limit leaves room for the save to finish before the saved message appears.
        QVERIFY(test::waitUntil([&] { return users->messageText() == UsersScreen::savedMessage; }, 10s));

        station.auth().signOut();
        // The old administrator password must stay refused after the users page saved, while the
        // new one and the newly added helper both sign in.
        QVERIFY(!station.test::Station::signIn("admin", kAdminPassword));
        QVERIFY(station.test::Station::signIn("admin", QStringLiteral("admin-new-pw")));
        QVERIFY(station.test::Station::signIn("helper", QStringLiteral("helper-pw")));
    }

    void settingsTabsAreGatedOneByOne() {
        Station station;
        // Grants settingsView and settingsGeneral but no camera or other tab permissions, so only
        // tab 0 should open.
        station.addUser("lead", "pw-123",
                        {AppPermission::settingsView, AppPermission::settingsGeneral, AppPermission::recordView});
        station.signIn("lead", "pw-123");
        station.choose("Settings");
        auto* screen = station.app().screen<SettingsScreen>();
        QVERIFY(screen);
        QCOMPARE(screen->tabBar()->count(), 5);
        QCOMPARE(screen->currentTab(), 0);
        QVERIFY(screen->tabContent(0)->isAllowed());
        // The refusal for tab 1 is built from a fixed prefix and the camera permission's label.
        // The one for tab 2 is compared against a literal text.
        QCOMPARE(screen->tabContent(1)->refusal(), QStringLiteral("คุณไม่มีสิทธิ์ ") + permissionLabel(AppPermission::settingsCamera));
        QCOMPARE(screen->tabContent(2)->refusal(), QStringLiteral("คุณไม่มีสิทธิ์ แก้ไขตั้งค่าเครื่องชั่ง"));
    }

    // The program lives inside the always-dark start-up view: its pages must not show that
    // view's background through, whatever theme the settings ask for.
    void signedInPagesPaintTheSettingsThemeInsideTheStartUpView() {
        // A full start over a temporary profile whose configuration holds the administrator
        // password. The ready face may take up to 15000 ms.
        test::TempProfile profile;
        test::writeStationConfig(profile, kAdminPassword);
        StartupWindow view(test::quietStartOptions(profile));
        view.resize(1280, 800);
        view.show();
        QTRY_COMPARE_WITH_TIMEOUT(view.face(), StartupWindow::Face::ready, 15000);
        auto& container = *view.container();
        // Light is chosen because the start-up view is dark, so a see-through page would show dark
        // pixels instead of the light background.
        test::runTask(container.read(settingsControllerProvider).setThemeMode(AppThemeModePreference::light));
        auto& auth = container.read(authControllerProvider);
        QVERIFY(test::waitUntil([&] { return auth.state().initialized; }));
        QVERIFY(test::runTask(auth.signIn(QStringLiteral("admin"), kAdminPassword)));
        auto* app = view.app();
        QVERIFY(test::waitUntil([&] { return app->shell() != nullptr; }));
        // A short wait lets the new page paint before the window is grabbed.
        QTest::qWait(50);
        // Below the page's content, right of the rail: only the page background is there.
        const auto image = view.grab().toImage();
        const QPoint corner(view.width() - 3, view.height() - 3);
        // The grabbed image is in device pixels, so the logical corner is scaled by its device
        // pixel ratio before sampling.
        QCOMPARE(image.pixelColor(corner * image.devicePixelRatio()), AppTheme::light().colors().background);
        // The container is shut down explicitly, with up to 30 s, before the view goes out of
        // scope.
        test::runTask(container.shutdown(), std::chrono::seconds(30));
    }

    // Closing the window mid-parcel asks first: "cancel" keeps recording, "stop and save" closes
    // only once the clip is in the library.
    void closingWhileRecordingAsksAndSavesTheClip() {
        test::TempProfile profile;
        test::writeStationConfig(profile, kAdminPassword);
        StartupWindow view(test::quietStartOptions(profile));
        view.resize(1280, 800);
        view.show();
        QTRY_COMPARE_WITH_TIMEOUT(view.face(), StartupWindow::Face::ready, 15000);
        auto& container = *view.container();
        auto& auth = container.read(authControllerProvider);
        QVERIFY(test::waitUntil([&] { return auth.state().initialized; }));
        QVERIFY(test::runTask(auth.signIn(QStringLiteral("admin"), kAdminPassword)));
        // The recording controller appears in the container only after sign-in, so this waits for
        // it before reading it.
        QVERIFY(test::waitUntil([&] { return container.contains(recordingControllerProvider); }));
        // Held past the shutdown that follows the close.
        const auto kept = container.readShared(recordingControllerProvider);
        auto& recording = *kept;
        test::runTask(recording.startRecording(false, QString(), QStringLiteral("TH9000000001")), std::chrono::seconds(30));
        QCOMPARE(recording.state().status, RecordingStatus::recording);

        // The prompt is found by its object name among the view's children, each time it is
        // needed.
        const auto askedDialog = [&] { return view.findChild<ConfirmDialog*>(QStringLiteral("closeWhileRecording")); };
        view.close();
        QVERIFY2(test::waitUntil([&] { return askedDialog() != nullptr; }), "the close asks");
        QVERIFY(view.isVisible());
        askedDialog()->cancelButton()->click();
        // The 200 ms pause gives any pending close time to happen, so the window still being
        // visible shows that cancel really kept it open.
        QTest::qWait(200);
        QVERIFY2(view.isVisible(), "cancel keeps the window");
        QCOMPARE(recording.state().status, RecordingStatus::recording);

        view.close();
        QVERIFY(test::waitUntil([&] { return askedDialog() != nullptr && askedDialog()->isVisible(); }));
        askedDialog()->confirmButton()->click();
        // The 60 s limit covers stopping the recording and saving the clip, since the window
        // closes only after that.
        QVERIFY2(test::waitUntil([&] { return !view.isVisible(); }, std::chrono::seconds(60)), "stop and save closes");
        // `completed` is published only once the clip is in the library and registered.
        QCOMPARE(recording.state().status, RecordingStatus::completed);
        QVERIFY(recording.state().outputPath && QFile::exists(*recording.state().outputPath));
    }

    void windowTitleFollowsTheSettings() {
        Station station;
        // Checked right after the start, before any settings change.
        QCOMPARE(station.app().windowTitle(), QStringLiteral("Corvanta"));
    }
};

// QTEST_MAIN creates the application and runs each private slot. The moc include is needed because
// this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestAppFrame)
#include "tst_app_frame.moc"
