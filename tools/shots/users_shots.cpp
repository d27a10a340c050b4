/*
 * Renders users-page screenshots in light and dark. programStates uses a test::Station with two
 * extra users sharing kPassword. As admin it captures loading, the account list, a selection, a
 * new account named Admin with the page's message, and the narrow stacked layout. Signed in as
 * packer, it captures the profile, the change-password dialog (refused, then done) and the account
 * badge's menu. unreadableList builds a UsersScreen by hand over an AccountFixture whose stored
 * list is malformed, to capture the load-failed face.
 */
#include "users_shots.h"

#include "app/router.h"
#include "ui/theme/app_theme.h"
#include "app/app_root.h"
#include "app/frame/account_badge.h"
#include "app/frame/app_shell.h"
#include "features/auth/presentation/change_password_dialog.h"
#include "ui/widgets/dialogs.h"
#include "app/frame/user_profile.h"
#include "app/wiring/settings_providers.h"
#include "features/settings/domain/settings_controller.h"
#include "features/users/presentation/user_editor.h"
#include "features/users/presentation/user_list_card.h"
#include "features/users/presentation/users_screen.h"
#include "support/account_fixture.h"
#include "support/station.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cstdio>

using namespace corvanta;

namespace {

// Password of both added users. It is also the current password entered in the change-password
// dialog.
const QString kPassword = QStringLiteral("shots-users-pw");

void save(QWidget& widget, const QString& outDir, const QString& name) {
    QApplication::processEvents();
    const auto path = QDir(outDir).filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
}

QString themeName(AppThemeModePreference mode) {
    return mode == AppThemeModePreference::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

void programStates(const QString& outDir, AppThemeModePreference mode) {
    // Adds Somchai with three permissions and packer with recordView alone, before the window
    // comes up.
    test::Station station({.prepare = [mode](ServiceContainer& c) {
        test::runTask(c.read(settingsControllerProvider).setThemeMode(mode));
        test::addStationUser(c, QStringLiteral("Somchai"), kPassword,
                             {AppPermission::recordView, AppPermission::recordStartStop, AppPermission::recordingsView});
        test::addStationUser(c, QStringLiteral("packer"), kPassword, {AppPermission::recordView});
    }});
    auto& auth = station.auth();
    auto* app = &station.app();
    const auto theme = themeName(mode);

    station.signIn(QStringLiteral("admin"), QString::fromLatin1(test::Station::adminPassword));
    QApplication::processEvents();
    app->router().go(QStringLiteral("/users"));
    QApplication::processEvents();
    auto* screen = app->screen<UsersScreen>();
    // Taken right after routing, before the accounts face has arrived.
    save(*app, outDir, QStringLiteral("users_loading_") + theme);
    test::waitUntil([&] { return screen->face() == UsersScreen::Face::accounts; });
    save(*app, outDir, QStringLiteral("users_admin_") + theme + QStringLiteral("_1280x800"));
    // Clicks the first account line to capture the selected state.
    QTest::mouseClick(screen->listCard()->line(0), Qt::LeftButton);
    QApplication::processEvents();
    save(*app, outDir, QStringLiteral("users_selected_") + theme);
    // Fills a new account named Admin with recordView ticked and saves it. The wait holds until
    // the page shows a message.
    QTest::mouseClick(screen->listCard()->addButton(), Qt::LeftButton);
    QTest::keyClicks(screen->editor()->nameField(), QStringLiteral("Admin"));
    QTest::keyClicks(screen->editor()->passwordField(), QStringLiteral("secret-99"));
    screen->editor()->permissionBox(AppPermission::recordView)->click();
    QTest::mouseClick(screen->editor()->saveButton(), Qt::LeftButton);
    test::waitUntil([&] { return !screen->messageText().isEmpty(); });
    save(*app, outDir, QStringLiteral("users_new_duplicate_") + theme);
    // At 800x700 the page is captured in its stacked layout, then the window goes back to
    // 1280x800.
    app->resize(800, 700);
    QApplication::processEvents();
    save(*app, outDir, QStringLiteral("users_stacked_") + theme + QStringLiteral("_800x700"));

    app->resize(1280, 800);
    // Signs out and back in as packer, who holds only recordView. The users route then shows the
    // profile panel.
    auth.signOut();
    test::runTask(auth.signIn(QStringLiteral("packer"), kPassword));
    QApplication::processEvents();
    app->router().go(QStringLiteral("/users"));
    QApplication::processEvents();
    save(*app, outDir, QStringLiteral("users_profile_") + theme);

    // The own-password dialog, opened from the profile panel: a refusal, then the change done.
    QPointer<ChangePasswordDialog> dialog;
    // The answerer only records the dialog, leaving it open. QPointer turns null if the dialog is
    // destroyed.
    setDialogAnswerer([&](QDialog& shown) { dialog = qobject_cast<ChangePasswordDialog*>(&shown); });
    auto* usersPage = app->screen<UsersScreen>();
    if (auto* profile = usersPage ? qobject_cast<UserProfile*>(usersPage->profile()) : nullptr)
        QTest::mouseClick(profile->changePasswordButton(), Qt::LeftButton);
    test::waitUntil([&] { return !dialog.isNull() && dialog->isVisible(); });
    setDialogAnswerer({});
    // If the dialog never appeared, the pass ends and the badge menu shot is skipped.
    if (!dialog) return;
    save(*dialog, outDir, QStringLiteral("users_change_password_") + theme);
    // A wrong current password with matching new and confirm fields, so the current-password check
    // is what refuses the change.
    dialog->currentField()->setText(QStringLiteral("not-my-password"));
    dialog->newField()->setText(QStringLiteral("new-secret-1"));
    dialog->confirmField()->setText(QStringLiteral("new-secret-1"));
    dialog->submitButton()->click();
    // Waits up to 10 s for the dialog to stop being busy and show a message.
    test::waitUntil([&] { return !dialog->isBusy() && !dialog->messageText().isEmpty(); }, std::chrono::seconds(10));
    save(*dialog, outDir, QStringLiteral("users_change_password_refused_") + theme);
    // Only the current field changes, and the new and confirm fields keep new-secret-1.
    dialog->currentField()->setText(kPassword);
    dialog->submitButton()->click();
    test::waitUntil([&] { return dialog->isDone(); }, std::chrono::seconds(10));
    save(*dialog, outDir, QStringLiteral("users_change_password_done_") + theme);
    dialog->closeButton()->click();

    // The account badge's menu, at the foot of the rail.
    if (auto* badge = app->accountBadge()) {
        // Opens the menu at the badge's top-right corner in global coordinates and hides it after
        // the shot.
        badge->menu()->popup(badge->mapToGlobal(QPoint(badge->width(), 0)));
        QApplication::processEvents();
        save(*badge->menu(), outDir, QStringLiteral("users_account_menu_") + theme);
        badge->menu()->hide();
    }
}

// The stored list cannot be read: the page says so and leaves it alone.
void unreadableList(const QString& outDir, AppThemeModePreference mode) {
    test::AccountFixture accounts;
    auto& auth = accounts.readyAuth();
    // Signs in as the fixture's first admin before the stored list is replaced.
    test::runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("first-admin-pw")));
    // Replaces the stored user list with malformed JSON: an unclosed array whose username is a
    // number.
    test::runTask(accounts.preferences->setString(QLatin1String(SharedPreferencesUserRepository::storageKey),
                                                  QStringLiteral("[{\"username\": 5}")));
    QWidget host;
    AppTheme::setRole(&host, "page");
    (mode == AppThemeModePreference::dark ? AppTheme::dark() : AppTheme::light()).applyTo(&host);
    host.resize(1100, 600);
    // Built by hand with a factory for the profile widget. With no layout on host, the screen is
    // sized to host explicitly.
    auto* screen = new UsersScreen(
        auth, *accounts.repository, [](const UserAccount& account, QWidget* parent) { return new UserProfile(account, parent); },
        &host);
    screen->resize(host.size());
    host.show();
    // Waits for the load-failed face before the shot.
    test::waitUntil([&] { return screen->face() == UsersScreen::Face::loadFailed; });
    save(host, outDir, QStringLiteral("users_unreadable_") + themeName(mode));
}

} // namespace

void renderUsersScreens(const QString& outDir) {
    // For each theme, the station states run first and then the unreadable-list shot.
    for (const auto mode : {AppThemeModePreference::light, AppThemeModePreference::dark}) {
        programStates(outDir, mode);
        unreadableList(outDir, mode);
    }
}
