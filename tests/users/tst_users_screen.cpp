/*
 * Drives the users screen through its widgets against a real account store, checking listing,
 * layout, renaming, password rules, permissions, deletion, failed writes, an unreadable stored
 * list and the profile face shown without the user-management right. Each test builds a Desk,
 * which stores accounts through the fixture, wraps the repository in FailingSaves so saves can be
 * made to throw, and injects that wrapper into a ServiceContainer. The Desk then signs in and
 * shows the screen once it has left its loading face. Its helpers click list lines and the save
 * button, then read results back from the stored list rather than from the screen. The last test
 * runs the whole app through its router to check that a change to the signed-in account reaches
 * the frame.
 */
#include "app/router.h"
#include "app/app_root.h"
#include "app/frame/app_shell.h"
#include "app/frame/user_profile.h"
#include "features/users/presentation/user_editor.h"
#include "features/users/presentation/user_list_card.h"
#include "features/users/presentation/users_screen.h"
#include "support/account_fixture.h"
#include "support/station.h"

#include <nlohmann/json.hpp>

#include <QCheckBox>
#include <QLabel>
#include <QStandardPaths>
#include <QTableWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include "ui/widgets/confirm_dialog.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace corvanta;

namespace {

// The one password every fixture account gets; sign-ins in the tests use it unless a test has
// replaced it.
const QString kPassword = QStringLiteral("users-pw-1");

// The real account store, except that saving can be made to fail (a full or read-only disk
// cannot be made here for a root user).
class FailingSaves final : public UserRepository {
public:
    // Every member but saveUsers passes straight through to the wrapped repository, so loading,
    // creating and password changes still reach the real store.
    explicit FailingSaves(std::shared_ptr<UserRepository> inner) : m_inner(std::move(inner)) {}
    // A test sets this before the action it should break and clears it again to let later saves
    // through.
    bool failSaves = false;
    QCoro::Task<> initialize() override { return m_inner->initialize(); }
    QCoro::Task<QList<UserAccount>> loadUsers() override { return m_inner->loadUsers(); }
    QCoro::Task<> saveUsers(QList<UserAccount> users) override {
        // Throws before awaiting the inner save, so nothing reaches the stored list and the screen
        // has to report the error itself.
        if (failSaves) throw FileSystemError(QStringLiteral("disk full"), QStringLiteral("prefs.ini"));
        co_await m_inner->saveUsers(std::move(users));
    }
    QCoro::Task<UserAccount> createUser(AppPermissionSet permissions) override {
        return m_inner->createUser(permissions);
    }
    QCoro::Task<bool> replacePasswordHash(QString username, QString currentHash, PasswordHash next) override {
        return m_inner->replacePasswordHash(std::move(username), std::move(currentHash), std::move(next));
    }
    QCoro::Task<std::optional<QString>> pendingPasswordFile() const override { return m_inner->pendingPasswordFile(); }

private:
    // The fixture's repository, which is also AccountFixture::repository, so Desk::stored reads
    // exactly what was saved through this wrapper.
    std::shared_ptr<UserRepository> m_inner;
};

// The frame's profile panel, as the route makes it.
QWidget* profilePanel(const UserAccount& account, QWidget* parent) { return new UserProfile(account, parent); }

// A real preferences file holding `users`, signed in as `signedIn`, and the users screen over it.
struct Desk {
    // Members are destroyed in reverse order, so the screen goes first, before the container whose
    // auth controller it refers to and the store it was given.
    test::AccountFixture accounts;
    std::shared_ptr<FailingSaves> store;
    std::unique_ptr<ServiceContainer> container;
    std::unique_ptr<UsersScreen> screen;

    // Signs in as signedIn with kPassword, so that account must be among users or StateError is
    // thrown; the default width of 1100 is above the 900 at which list and editor sit side by
    // side.
    explicit Desk(QList<UserAccount> users, const QString& signedIn = QStringLiteral("boss"), int width = 1100) {
        accounts.store(std::move(users));
        store = std::make_shared<FailingSaves>(accounts.repository);
        container = std::make_unique<ServiceContainer>(
            ServiceContainer::Overrides{}.set(userRepositoryProvider, std::shared_ptr<UserRepository>(store)));
        auto& auth = container->read(authControllerProvider);
        // Waits for the controller to finish starting before signIn is called.
        test::waitUntil([&] { return auth.state().initialized; });
        if (!test::runTask(auth.signIn(signedIn, kPassword))) throw StateError(QStringLiteral("sign-in failed"));
        screen = std::make_unique<UsersScreen>(auth, *store, profilePanel);
        screen->resize(width, 800);
        screen->show();
        // The screen starts on the loading face; the constructor returns only once it has switched
        // to another face.
        test::waitUntil([&] { return screen->face() != UsersScreen::Face::loading; });
    }

    // Reads through the inner repository, bypassing the wrapper, to see what was actually stored.
    [[nodiscard]] QList<UserAccount> stored() const { return test::runTask(accounts.repository->loadUsers()); }
    [[nodiscard]] QStringList storedNames() const {
        QStringList names;
        for (const auto& user : stored()) names << user.username;
        return names;
    }
    [[nodiscard]] UserListCard* list() const { return screen->listCard(); }
    [[nodiscard]] UserEditor* editor() const { return screen->editor(); }
    [[nodiscard]] QStringList lines() const {
        QStringList names;
        // Names as the list card shows them, top to bottom, for comparison with storedNames.
        for (int i = 0; i < list()->lineCount(); ++i) names << list()->lineName(i);
        return names;
    }
    void choose(const QString& name) {
        // indexOf gives -1 for a missing name; QVERIFY2 then records a failure and returns from
        // choose only, not from the calling test.
        const int index = static_cast<int>(lines().indexOf(name));
        QVERIFY2(index >= 0, qPrintable("no line " + name));
        QTest::mouseClick(list()->line(index), Qt::LeftButton);
        // Lets any queued reaction to the click run before the caller reads the editor.
        QTest::qWait(0);
    }
    void typeName(const QString& name) {
        // Cleared first because keyClicks appends to whatever is already in the field.
        editor()->nameField()->clear();
        QTest::keyClicks(editor()->nameField(), name);
    }
    // Presses "บันทึก" and waits until a message says how it ended.
    QString submit() {
        // With the bar hidden, messageText is expected to be empty, as the blank-name case below
        // checks; otherwise the wait would return at once with the previous message.
        screen->findChild<QLabel*>(QStringLiteral("messageBar"))->hide();
        QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
        // Allows up to five seconds, since saving a password runs the slow hash.
        test::waitUntil([&] { return !screen->messageText().isEmpty(); }, std::chrono::seconds(5));
        return screen->messageText();
    }
    // Answers the delete question; returns what it asked.
    QString confirmDelete(bool yes) {
        ConfirmDialog* dialog = nullptr;
        // The assignment inside the condition keeps the found dialog; if the wait times out,
        // dialog stays null and an empty string is returned.
        test::waitUntil([&] { return (dialog = screen->findChild<ConfirmDialog*>(QStringLiteral("confirmUserDelete"))); });
        if (!dialog) return {};
        const QString asked = dialog->text();
        (yes ? dialog->confirmButton() : dialog->cancelButton())->click();
        return asked;
    }
};

// Every account gets kPassword; without a list it holds the full permission set, so it can manage
// users.
UserAccount account(const QString& name, AppPermissionSet permissions = allAppPermissions) {
    return test::AccountFixture::account(name, kPassword, permissions);
}

// admin and boss hold every permission and packer only recordView; they are stored in this order,
// so index 0 is admin and index 2 is packer until a test renames one.
QList<UserAccount> desk3() { return {account("admin"), account("boss"), account("packer", {AppPermission::recordView})}; }

} // namespace

class TstUsersScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Test mode points QStandardPaths at test locations, so files the fixtures write do not land
    // in the user's own locations.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void listsAccountsAndSelectsTheFirst() {
        Desk desk(desk3());
        QCOMPARE(desk.screen->face(), UsersScreen::Face::accounts);
        QCOMPARE(desk.lines(), (QStringList{"admin", "boss", "packer"}));
        QCOMPARE(desk.list()->lineCountText(2), QStringLiteral("1 สิทธิ์"));
        QVERIFY(desk.list()->isLineSelected(0));
        QCOMPARE(desk.editor()->titleText(), QStringLiteral("แก้ไขผู้ใช้"));
        QCOMPARE(desk.editor()->passwordLabelText(), QStringLiteral("Password ใหม่ (เว้นว่างไว้หากไม่เปลี่ยน)"));
        QVERIFY(desk.editor()->deleteButton());
        QCOMPARE(desk.editor()->passwordField()->echoMode(), QLineEdit::Password);
        // Declaration order, ticked as held.
        QCOMPARE(desk.editor()->permissionTable()->rowCount(), 22);
        desk.choose("packer");
        QVERIFY(desk.list()->isLineSelected(2) && !desk.list()->isLineSelected(0));
        QVERIFY(desk.editor()->permissionBox(AppPermission::recordView)->isChecked());
        QVERIFY(!desk.editor()->permissionBox(AppPermission::recordStartStop)->isChecked());
        // Adding clears the selection and gives an empty editor without a delete button, as
        // checked below.
        QTest::mouseClick(desk.list()->addButton(), Qt::LeftButton);
        QCOMPARE(desk.editor()->titleText(), QStringLiteral("เพิ่มผู้ใช้ใหม่"));
        QCOMPARE(desk.editor()->passwordLabelText(), QStringLiteral("Password"));
        QVERIFY(!desk.editor()->deleteButton());
        QVERIFY(desk.editor()->nameField()->text().isEmpty());
        QVERIFY(desk.editor()->permissions().isEmpty());
        for (int i = 0; i < 3; ++i) QVERIFY(!desk.list()->isLineSelected(i));
    }

    void listAndEditorSitSideBySideFrom900() {
        Desk desk(desk3(), "boss", 900);
        const auto list = desk.list()->geometry();
        const auto editor = desk.editor()->geometry();
        QVERIFY2(list.right() < editor.left() && list.top() == editor.top(), "side by side at 900");
        // One pixel under 900 must switch to stacking; qWait(0) lets the layout react to the
        // resize.
        desk.screen->resize(899, 800);
        QTest::qWait(0);
        QVERIFY2(desk.list()->geometry().bottom() < desk.editor()->geometry().top(), "stacked below 900");
    }

    void renamingOnlyTheLetterCaseIsAllowedTakingAdminIsNot() {
        Desk desk(desk3());
        desk.choose("packer");
        // Only the letter case differs from the stored name, so the name does not clash with
        // itself.
        desk.typeName("PACKER");
        QCOMPARE(desk.submit(), UsersScreen::savedMessage);
        // Stored order is by code value: capital P (0x50) comes before small a (0x61), so PACKER
        // moves to the front.
        QCOMPARE(desk.storedNames(), (QStringList{"PACKER", "admin", "boss"}));
        QCOMPARE(desk.screen->selectedUsername(), QStringLiteral("PACKER"));
        // Admin differs from the stored admin only in case and is refused, so clashes are found
        // regardless of case.
        desk.typeName("Admin");
        QCOMPARE(desk.submit(), UsersScreen::duplicateNameMessage);
        QCOMPARE(desk.storedNames(), (QStringList{"PACKER", "admin", "boss"}));
        // An untrimmed name is saved trimmed; an empty one is ignored without a message.
        desk.typeName("   ");
        // Follows the same steps as submit, but with a fixed 50 ms wait, since no message is
        // expected to end a wait.
        desk.screen->findChild<QLabel*>(QStringLiteral("messageBar"))->hide();
        QTest::mouseClick(desk.editor()->saveButton(), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(desk.screen->messageText().isEmpty());
        QCOMPARE(desk.storedNames(), (QStringList{"PACKER", "admin", "boss"}));
    }

    void passwordOfAnExistingAccount_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("replaced");
        // Each row types a password for packer and gives the expected message and whether the salt
        // and hash should both change.
        QTest::newRow("empty keeps salt and hash") << QString() << UsersScreen::savedMessage << false;
        QTest::newRow("eight characters replace both") << QStringLiteral("x-7-long") << UsersScreen::savedMessage << true;
        // The same rule as for a new account and an own change.
        QTest::newRow("one letter is refused") << QStringLiteral("x") << UsersScreen::shortPasswordMessage << false;
        QTest::newRow("a common one is refused") << QStringLiteral("PASSWORD123") << commonPasswordMessage << false;
    }
    void passwordOfAnExistingAccount() {
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(bool, replaced);
        Desk desk(desk3());
        // Index 2 stays packer because no row renames it.
        const auto before = desk.stored().at(2);
        desk.choose("packer");
        QTest::keyClicks(desk.editor()->passwordField(), password);
        QCOMPARE(desk.submit(), message);
        const auto after = desk.stored().at(2);
        QCOMPARE(after.username, QStringLiteral("packer"));
        QCOMPARE(after.passwordSalt != before.passwordSalt, replaced);
        QCOMPARE(after.passwordHash != before.passwordHash, replaced);
        if (message == UsersScreen::savedMessage) {
            // The slow hash's salt: 16 random bytes as hex.
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(after.passwordSalt).hasMatch());
            // The editor is made afresh from what was stored: no password left in the field.
            QVERIFY(desk.editor()->passwordField()->text().isEmpty());
        }
        auto& auth = desk.container->read(authControllerProvider);
        // With a replaced hash the typed password signs in; otherwise kPassword still does.
        QVERIFY(test::runTask(auth.signIn("packer", replaced ? password : kPassword)));
    }

    void newAccountsNeedEightCharactersAndSortByCodeValue() {
        Desk desk(desk3());
        QTest::mouseClick(desk.list()->addButton(), Qt::LeftButton);
        // Typed with surrounding spaces; it is stored as Zed below.
        QTest::keyClicks(desk.editor()->nameField(), "  Zed ");
        // Seven characters, one short of eight.
        QTest::keyClicks(desk.editor()->passwordField(), "1234567");
        desk.editor()->permissionBox(AppPermission::syncView)->click();
        QCOMPARE(desk.submit(), UsersScreen::shortPasswordMessage);
        QCOMPARE(desk.storedNames(), (QStringList{"admin", "boss", "packer"}));
        // keyClicks appends, making 12345678: eight characters, but refused as a common password.
        QTest::keyClicks(desk.editor()->passwordField(), "8");
        QCOMPARE(desk.submit(), commonPasswordMessage);
        QCOMPARE(desk.storedNames(), (QStringList{"admin", "boss", "packer"}));
        // The field now holds 12345678z, which passes both checks.
        QTest::keyClicks(desk.editor()->passwordField(), "z");
        QCOMPARE(desk.submit(), UsersScreen::savedMessage);
        // Capitals before small letters.
        QCOMPARE(desk.storedNames(), (QStringList{"Zed", "admin", "boss", "packer"}));
        // The list shows the same order as the store.
        QCOMPARE(desk.lines(), desk.storedNames());
        QCOMPARE(desk.stored().at(0).permissions, (AppPermissionSet{AppPermission::syncView}));
        QVERIFY(desk.list()->isLineSelected(0));
        QCOMPARE(desk.editor()->titleText(), QStringLiteral("แก้ไขผู้ใช้"));
        // Signing in as lower-case zed works for the stored Zed, so sign-in matches names
        // regardless of case.
        QVERIFY(test::runTask(desk.container->read(authControllerProvider).signIn("zed", "12345678z")));
    }

    void removingTheLastPermissionSavesAnEmptyList() {
        Desk desk(desk3());
        desk.choose("packer");
        desk.editor()->permissionBox(AppPermission::recordView)->click();
        QVERIFY(desk.editor()->permissions().isEmpty());
        QCOMPARE(desk.submit(), UsersScreen::savedMessage);
        QVERIFY(desk.stored().at(2).permissions.isEmpty());
        // Reads the raw stored text to check that the field is written as an empty JSON array, not
        // left out or null.
        const auto text = *desk.accounts.storedText();
        const auto json = nlohmann::ordered_json::parse(text.toStdString());
        QVERIFY(json.at(2).at("permissions").is_array() && json.at(2).at("permissions").empty());
        // The count on packer's line follows the save at once.
        QCOMPARE(desk.list()->lineCountText(2), QStringLiteral("0 สิทธิ์"));
    }

    void choosingAnotherAccountDiscardsEdits() {
        Desk desk(desk3());
        desk.choose("packer");
        desk.typeName("renamed");
        QTest::keyClicks(desk.editor()->passwordField(), "secret-1");
        desk.editor()->permissionBox(AppPermission::syncUpload)->click();
        // Going away and back must rebuild the editor from the stored account, dropping the typed
        // name, the password and the ticked box.
        desk.choose("boss");
        desk.choose("packer");
        QCOMPARE(desk.editor()->nameField()->text(), QStringLiteral("packer"));
        QVERIFY(desk.editor()->passwordField()->text().isEmpty());
        QVERIFY(!desk.editor()->permissionBox(AppPermission::syncUpload)->isChecked());
        QCOMPARE(desk.editor()->permissions(), (AppPermissionSet{AppPermission::recordView}));
        QCOMPARE(desk.storedNames(), (QStringList{"admin", "boss", "packer"}));
    }

    void adminKeepsItsNameButItsPermissionsChange() {
        Desk desk(desk3());
        desk.choose("admin");
        // admin's name field is disabled, so its name cannot change, but its permissions still
        // can.
        QVERIFY(!desk.editor()->nameField()->isEnabled());
        desk.editor()->permissionBox(AppPermission::userManagement)->click();
        QCOMPARE(desk.submit(), UsersScreen::savedMessage);
        const auto admin = desk.stored().at(0);
        QCOMPARE(admin.username, QStringLiteral("admin"));
        QVERIFY(!admin.permissions.contains(AppPermission::userManagement));
        // All 22 permissions except userManagement.
        QCOMPARE(admin.permissions.size(), 21);
        desk.choose("boss");
        QVERIFY(desk.editor()->nameField()->isEnabled());
    }

    // The shop cannot lock itself out: the last account that manages users keeps that right and
    // cannot be deleted.
    void theLastUserManagerKeepsTheRight() {
        // Here admin lacks userManagement, so boss is the only account holding it.
        Desk desk({account("admin", {AppPermission::recordView}), account("boss"), account("packer", {AppPermission::recordView})});
        const auto before = desk.stored();
        desk.choose("boss");
        desk.editor()->permissionBox(AppPermission::userManagement)->click();
        QCOMPARE(desk.submit(), UsersScreen::lastUserManagerMessage);
        // The refused save leaves every stored field as it was.
        QCOMPARE(desk.stored(), before);
        desk.choose("boss");
        QTest::mouseClick(desk.editor()->deleteButton(), Qt::LeftButton);
        desk.confirmDelete(true);
        // Deletion ends asynchronously, so the test waits for the message.
        QVERIFY(test::waitUntil([&] { return desk.screen->messageText() == UsersScreen::lastUserManagerMessage; }));
        QCOMPARE(desk.stored(), before);
        // Given to another account first, the right can then go.
        desk.choose("packer");
        desk.editor()->permissionBox(AppPermission::userManagement)->click();
        // packer now holds userManagement too, so boss may give it up.
        QCOMPARE(desk.submit(), UsersScreen::savedMessage);
        desk.choose("boss");
        desk.editor()->permissionBox(AppPermission::userManagement)->click();
        QCOMPARE(desk.submit(), UsersScreen::savedMessage);
        QVERIFY(!desk.stored().at(1).permissions.contains(AppPermission::userManagement));
    }

    void deleting() {
        Desk desk(desk3());
        desk.choose("admin");
        QTest::mouseClick(desk.editor()->deleteButton(), Qt::LeftButton);
        QTest::qWait(0);
        // Deleting admin is refused at once, with no question asked.
        QCOMPARE(desk.screen->messageText(), UsersScreen::adminDeleteMessage);
        QCOMPARE(desk.storedNames(), (QStringList{"admin", "boss", "packer"}));
        desk.choose("packer");
        // Asked first, naming the account; "cancel" keeps it.
        QTest::mouseClick(desk.editor()->deleteButton(), Qt::LeftButton);
        QVERIFY(desk.confirmDelete(false).contains(QStringLiteral("packer")));
        // Gives a deletion time to show in the store if cancel had started one.
        QTest::qWait(50);
        QCOMPARE(desk.storedNames(), (QStringList{"admin", "boss", "packer"}));
        QTest::mouseClick(desk.editor()->deleteButton(), Qt::LeftButton);
        desk.confirmDelete(true);
        test::waitUntil([&] { return desk.screen->messageText() == UsersScreen::deletedMessage; });
        QCOMPARE(desk.storedNames(), (QStringList{"admin", "boss"}));
        QCOMPARE(desk.lines(), (QStringList{"admin", "boss"}));
        // After the deletion the first line, admin, is both selected and loaded in the editor.
        QCOMPARE(desk.screen->selectedUsername(), QStringLiteral("admin"));
        QCOMPARE(desk.editor()->identity(), QStringLiteral("admin"));
        // The signed-in account can be deleted and stays signed in.
        desk.choose("boss");
        QTest::mouseClick(desk.editor()->deleteButton(), Qt::LeftButton);
        desk.confirmDelete(true);
        test::waitUntil([&] { return desk.storedNames() == QStringList{"admin"}; });
        // currentUser still names boss after its stored record is gone.
        QCOMPARE(desk.container->read(authControllerProvider).state().currentUser->username, QStringLiteral("boss"));
    }

    void aFailedWriteKeepsTheListAndSaysSo() {
        Desk desk(desk3());
        // From here every save throws inside the wrapper.
        desk.store->failSaves = true;
        desk.choose("packer");
        desk.typeName("packer2");
        // The message joins a fixed prefix with the thrown error's text.
        QCOMPARE(desk.submit(), QStringLiteral("บันทึกรายชื่อผู้ใช้ไม่สำเร็จ: disk full"));
        QCOMPARE(desk.lines(), (QStringList{"admin", "boss", "packer"}));
        // Deleting packer fails the same way, and the list keeps all three lines.
        QTest::mouseClick(desk.editor()->deleteButton(), Qt::LeftButton);
        desk.confirmDelete(true);
        test::waitUntil([&] { return !desk.screen->messageText().isEmpty(); });
        QCOMPARE(desk.lines(), (QStringList{"admin", "boss", "packer"}));
        desk.store->failSaves = false;
        // The editor still holds packer2 from the failed attempt, so resubmitting now stores it.
        QCOMPARE(desk.submit(), UsersScreen::savedMessage);
        QCOMPARE(desk.storedNames(), (QStringList{"admin", "boss", "packer2"}));
    }

    void anUnreadableListIsShownAndLeftAlone() {
        test::AccountFixture accounts;
        accounts.store(desk3());
        auto& auth = accounts.readyAuth();
        QVERIFY(test::runTask(auth.signIn("boss", kPassword)));
        // A JSON array that never closes and gives username as a number.
        const QString damaged = QStringLiteral("[{\"username\": 5}");
        // Written straight into preferences after sign-in, so only the screen's own load meets the
        // damaged text.
        test::runTask(accounts.preferences->setString(QLatin1String(SharedPreferencesUserRepository::storageKey), damaged));
        UsersScreen screen(auth, *accounts.repository, profilePanel);
        screen.resize(1100, 800);
        screen.show();
        QVERIFY(test::waitUntil([&] { return screen.face() == UsersScreen::Face::loadFailed; }));
        QVERIFY2(screen.loadErrorText().startsWith(QStringLiteral("อ่านรายชื่อผู้ใช้ไม่สำเร็จ: ")), qPrintable(screen.loadErrorText()));
        QVERIFY(!screen.editor() && !screen.listCard());
        QVERIFY(screen.signOutButton());
        // The screen leaves the damaged text exactly as written.
        QCOMPARE(accounts.storedText(), damaged);
    }

    void withoutUserManagementOnlyTheProfile() {
        // Signed in as packer, who lacks userManagement.
        Desk desk(desk3(), "packer");
        QCOMPARE(desk.screen->face(), UsersScreen::Face::profile);
        QVERIFY(!desk.list() && !desk.editor());
        auto* profile = qobject_cast<UserProfile*>(desk.screen->profile());
        QVERIFY(profile);
        QCOMPARE(profile->nameText(), QStringLiteral("packer"));
        QCOMPARE(profile->permissionCountText(), QStringLiteral("1 สิทธิ์การใช้งาน"));
        // Gaining the permission turns the page into the editor without reopening it.
        auto packer = desk.stored().at(2);
        packer.permissions.insert(AppPermission::userManagement);
        // Refreshing the current user with the added right is enough; the screen changes face
        // without being rebuilt.
        desk.container->read(authControllerProvider).refreshCurrentUser(packer);
        QCOMPARE(desk.screen->face(), UsersScreen::Face::accounts);
        QVERIFY(desk.editor() && !desk.screen->profile());
    }

    // In the running program: the signed-in account loses a permission and the frame follows.
    void savingTheSignedInAccountAppliesAtOnce() {
        // The station's container is prepared with boss holding every permission.
        test::Station station({.prepare = [](ServiceContainer& c) {
            test::addStationUser(c, "boss", kPassword, allAppPermissions);
        }});
        auto& auth = station.auth();
        auto& app = station.app();
        QVERIFY(station.signIn("boss", kPassword));
        app.router().go("/users");
        QTest::qWait(0);
        auto* screen = app.screen<UsersScreen>();
        QVERIFY(screen);
        QVERIFY(test::waitUntil([&] { return screen->face() == UsersScreen::Face::accounts; }));
        QTest::mouseClick(screen->listCard()->line(1), Qt::LeftButton);
        QCOMPARE(screen->editor()->identity(), QStringLiteral("boss"));
        screen->editor()->permissionBox(AppPermission::recordView)->click();
        QTest::mouseClick(screen->editor()->saveButton(), Qt::LeftButton);
        // Saving the signed-in account updates the auth state itself, without a new sign-in.
        QVERIFY(test::waitUntil([&] { return !auth.state().has(AppPermission::recordView); }));
        QTest::qWait(0);
        // After the change the router has moved to the root location.
        QCOMPARE(app.router().location(), QStringLiteral("/"));
        QVERIFY(auth.state().currentUser && auth.state().has(AppPermission::userManagement));
        QStringList labels;
        for (const auto& item : app.shell()->items()) labels << item.label;
        // The shell's items are read after the change to compare their labels.
        QCOMPARE(labels, (QStringList{"Recordings", "Sync", "Settings", "Users"}));
        // The header's sign-out leaves for the sign-in screen.
        app.router().go("/users");
        QTest::qWait(0);
        screen = app.screen<UsersScreen>();
        QVERIFY(test::waitUntil([&] { return screen->face() == UsersScreen::Face::accounts; }));
        // The screen's own sign-out button, reached again after reopening /users.
        QTest::mouseClick(screen->signOutButton(), Qt::LeftButton);
        QTest::qWait(0);
        QCOMPARE(app.router().location(), QStringLiteral("/login"));
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TstUsersScreen)
#include "tst_users_screen.moc"
