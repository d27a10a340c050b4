/*
 * Exercises the sign-in controller against an AccountFixture, which supplies a service container,
 * a user repository over stored preferences and, when asked, a clock the test moves. Each test
 * builds its own fixture and stores or injects accounts. It takes the controller from readyAuth,
 * which the tests use once seeding is over. It then drives signIn, signOut, refreshCurrentUser and
 * changeOwnPassword, using runTask to wait for each coroutine's result. Checks cover the resulting
 * AuthState, the changed signal, the stored JSON text, the waits imposed after repeated failures,
 * and how unreadable lists or failed seeding become error messages instead of exceptions.
 */
#include "support/account_fixture.h"
#include "features/auth/domain/password_rules.h"
#include "support/manual_clock.h"

#include <nlohmann/json.hpp>

#include <QSignalSpy>
#include <QThread>
#include <QTest>

using namespace corvanta;
using test::AccountFixture;
using test::runTask;

namespace {

// Given to the capitalised "Packer" below and to the older-form packer account; sign-in tests
// expect recordStartStop to be present and settingsView to be absent for it.
const AppPermissionSet kPackerPermissions{AppPermission::recordView, AppPermission::recordStartStop};

// admin / admin-pw; "Packer" / one; "packer" / two — the last two differ only in letter case.
void storeThreeAccounts(AccountFixture& f) {
    // The order matters: "Packer" comes before "packer", so a typed "packer" meets the capitalised
    // account first, and the case-twin rows depend on the search going on past it.
    f.store({AccountFixture::account(QStringLiteral("admin"), QStringLiteral("admin-pw")),
             AccountFixture::account(QStringLiteral("Packer"), QStringLiteral("one"), kPackerPermissions),
             AccountFixture::account(QStringLiteral("packer"), QStringLiteral("two"), {AppPermission::syncView})});
}

} // namespace

class TestAuthController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With nothing stored, the controller seeds a single admin account whose password comes from
    // the fixture's initial admin setting; the last line shows that this is "first-admin-pw" by
    // default.
    void startsNotReadyAndBecomesReadyAfterSeeding() {
        AccountFixture f;
        // Slows the seeding write so the first state can be seen.
        f.preferences->setBeforeWriteHook([](const QString&) { QThread::msleep(100); });
        auto& auth = f.container->read(authControllerProvider);
        // While the slowed write is still running, the state equals a default AuthState: not
        // initialized, nobody signed in, no error.
        QCOMPARE(auth.state(), AuthState{});
        QVERIFY(test::waitUntil([&] { return auth.state().initialized; }));
        QCOMPARE(auth.state(), AuthState{.initialized = true});
        // Seeding stores exactly one account.
        QCOMPARE(runTask(f.repository->loadUsers()).size(), 1);
        QVERIFY(runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("first-admin-pw"))));
    }

    void signIn_data() {
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("signedInAs"); // empty: refused

        // Names match after trimming and case folding, so "ADMIN" and "  admin \t" both find
        // "admin". The expected name is the stored one, not the typed one.
        QTest::newRow("capitals") << "ADMIN" << "admin-pw" << "admin";
        QTest::newRow("spaces around the name") << "  admin \t" << "admin-pw" << "admin";
        // Passwords are compared exactly and never trimmed, so a single extra space on either side
        // is refused.
        QTest::newRow("password with a trailing space") << "admin" << "admin-pw " << "";
        QTest::newRow("password with a leading space") << "admin" << " admin-pw" << "";
        QTest::newRow("wrong password") << "admin" << "Admin-pw" << "";
        QTest::newRow("unknown name") << "nobody" << "admin-pw" << "";
        // Even empty input is a real attempt: it emits changed and sets the refusal message like
        // any other failure.
        QTest::newRow("empty name and password") << "" << "" << "";
        // The first name that matches with a wrong password does not end the search.
        QTest::newRow("case twins: first one's password, lower case") << "packer" << "one" << "Packer";
        // Typed "Packer" with "two": the capitalised account matches first and fails on its
        // password, the search goes on, and the lower-case account signs in.
        QTest::newRow("case twins: second one's password, capitalised") << "Packer" << "two" << "packer";
        QTest::newRow("case twins: shouting") << "PACKER" << "two" << "packer";
    }

    void signIn() {
        QFETCH(QString, typedName);
        QFETCH(QString, password);
        QFETCH(QString, signedInAs);
        AccountFixture f;
        storeThreeAccounts(f);
        auto& auth = f.readyAuth();
        QSignalSpy changed(&auth, &ControllerBase::changed);

        const bool result = runTask(auth.signIn(typedName, password));
        // Each attempt, success or refusal, emits changed exactly once.
        QCOMPARE(changed.count(), 1);
        if (signedInAs.isEmpty()) {
            QVERIFY(!result);
            // A refusal sets the full state, so it also clears any user who was signed in before.
            QCOMPARE(auth.state(), (AuthState{.initialized = true,
                                              .currentUser = std::nullopt,
                                              .errorMessage = QStringLiteral("ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง")}));
        } else {
            QVERIFY(result);
            QVERIFY(auth.state().currentUser);
            QCOMPARE(auth.state().currentUser->username, signedInAs);
            QCOMPARE(auth.state().errorMessage, std::nullopt);
        }
    }

    void failedThenSuccessfulSignIn() {
        AccountFixture f;
        storeThreeAccounts(f);
        auto& auth = f.readyAuth();
        QVERIFY(runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("admin-pw"))));
        // The admin is stored with the fixture's default permissions, which include
        // userManagement.
        QVERIFY(auth.state().has(AppPermission::userManagement));

        // A failed attempt signs the previous account out.
        QVERIFY(!runTask(auth.signIn(QStringLiteral("Packer"), QStringLiteral("nope"))));
        // has() is false for every permission while nobody is signed in, which proves the earlier
        // session ended.
        for (const auto permission : allValues<AppPermission>()) QVERIFY(!auth.state().has(permission));
        QVERIFY(auth.state().errorMessage);

        QVERIFY(runTask(auth.signIn(QStringLiteral("Packer"), QStringLiteral("one"))));
        QCOMPARE(auth.state().errorMessage, std::nullopt);
        // The permissions come from the newly signed-in account, not from what the previous user
        // had.
        QVERIFY(auth.state().has(AppPermission::recordStartStop));
        QVERIFY(!auth.state().has(AppPermission::settingsView));
    }

    // refreshCurrentUser replaces the signed-in account only when its stored name matches exactly;
    // in every other case it changes nothing and emits nothing.
    void refreshCurrentUserTakesOnlyTheSignedInAccount() {
        AccountFixture f;
        storeThreeAccounts(f);
        auto& auth = f.readyAuth();
        const AppPermissionSet changedPermissions{AppPermission::settingsView};

        // Nobody signed in: nothing happens.
        QSignalSpy changed(&auth, &ControllerBase::changed);
        auth.refreshCurrentUser(AccountFixture::account(QStringLiteral("Packer"), QStringLiteral("x"), changedPermissions));
        QCOMPARE(changed.count(), 0);

        QVERIFY(runTask(auth.signIn(QStringLiteral("Packer"), QStringLiteral("one"))));
        const auto signedIn = auth.state();
        changed.clear();
        // Same name in another letter case is another account.
        auth.refreshCurrentUser(AccountFixture::account(QStringLiteral("packer"), QStringLiteral("x"), changedPermissions));
        QCOMPARE(changed.count(), 0);
        // The case-differing account leaves the state unchanged, both as a whole and for the
        // signal.
        QCOMPARE(auth.state(), signedIn);

        const auto saved = AccountFixture::account(QStringLiteral("Packer"), QStringLiteral("new"), changedPermissions);
        auth.refreshCurrentUser(saved);
        QCOMPARE(changed.count(), 1);
        // The whole account is replaced, including hash and permissions, and the error stays
        // cleared.
        QCOMPARE(auth.state(), (AuthState{.initialized = true, .currentUser = saved, .errorMessage = std::nullopt}));
        QVERIFY(auth.state().has(AppPermission::settingsView));
        // The old recordView permission is gone, because permissions are not merged.
        QVERIFY(!auth.state().has(AppPermission::recordView));
    }

    void signOutLeavesNobodyAndNoError() {
        AccountFixture f;
        storeThreeAccounts(f);
        auto& auth = f.readyAuth();
        QVERIFY(runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("admin-pw"))));
        QSignalSpy changed(&auth, &ControllerBase::changed);
        // Signing out emits once and resets everything except initialized.
        auth.signOut();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(auth.state(), AuthState{.initialized = true});
    }

    // Accounts stored by an older version (one SHA-256) are wrapped in the slow hash as soon as the
    // list is loaded, so no weak hash stays stored for an account that never signs in; a sign-in
    // then rewrites its entry in the current form. The rest of the stored text stays byte for byte.
    void olderFormIsWrappedAtLoadAndRewrittenAtSignIn() {
        const auto older = AccountFixture::legacyAccount(QStringLiteral("admin"), QStringLiteral("admin-pw"));
        // An older one after it, and fields this version does not know, must not change at all.
        const auto otherOlder = AccountFixture::legacyAccount(QStringLiteral("packer"), QStringLiteral("two"), kPackerPermissions);
        const auto current = AccountFixture::account(QStringLiteral("Packer"), QStringLiteral("one"), kPackerPermissions);
        // Adds a permission this program does not know to each stored item, so the byte
        // comparisons below prove that loading and rewriting keep unknown values.
        auto item = [](const UserAccount& account) {
            auto json = account.toJson();
            json["permissions"].push_back("retiredRight");
            return QString::fromStdString(json.dump());
        };
        // Stored order is older admin, current Packer, older packer, so the loaded list has the
        // wrapped accounts at indices 0 and 2.
        const QString stored = QStringLiteral("[%1,%2,%3]").arg(item(older), item(current), item(otherOlder));
        // Raw text is injected instead of using store(), so the exact bytes can be compared
        // afterwards.
        AccountFixture f({.storedUsers = stored});
        auto& auth = f.readyAuth();

        // Loaded: both old hashes wrapped, salts and everything else as they were.
        auto users = runTask(f.repository->loadUsers());
        const auto wrappedAdmin = users[0];
        const auto wrappedPacker = users[2];
        for (const auto& wrapped : {wrappedAdmin, wrappedPacker})
            QVERIFY2(wrapped.passwordHash.startsWith(QStringLiteral("pbkdf2-sha256-legacy$600000$")), qPrintable(wrapped.passwordHash));
        // Wrapping keeps the salt; only the hash string changes.
        QCOMPARE(wrappedAdmin.passwordSalt, older.passwordSalt);
        QString expected = stored;
        // Expected text is the stored text with only the two hash strings swapped. Any other
        // change, such as reordered fields or a dropped unknown permission, fails the comparison.
        expected.replace(older.passwordHash, wrappedAdmin.passwordHash).replace(otherOlder.passwordHash, wrappedPacker.passwordHash);
        QCOMPARE(*f.storedText(), expected);
        QVERIFY(!f.storedText()->contains(older.passwordHash) && !f.storedText()->contains(otherOlder.passwordHash));

        // A failed attempt against a wrapped hash writes nothing.
        QVERIFY(!runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("admin-pw "))));
        QCOMPARE(*f.storedText(), expected);
        // The name typed in capitals still finds the account and triggers the rewrite.
        QVERIFY(runTask(auth.signIn(QStringLiteral("ADMIN"), QStringLiteral("admin-pw"))));

        users = runTask(f.repository->loadUsers());
        const auto& upgraded = users[0];
        QVERIFY2(upgraded.passwordHash.startsWith(QStringLiteral("pbkdf2-sha256$600000$")), qPrintable(upgraded.passwordHash));
        QVERIFY(verifyPassword(QStringLiteral("admin-pw"), upgraded.passwordHash, upgraded.passwordSalt));
        // The upgrade replaces both the hash and the salt, and only for admin; the packer entry
        // stays wrapped because it has not signed in.
        expected.replace(wrappedAdmin.passwordHash, upgraded.passwordHash).replace(older.passwordSalt, upgraded.passwordSalt);
        QCOMPARE(*f.storedText(), expected);
        // The signed-in account is what is stored now.
        QCOMPARE(auth.state().currentUser->passwordHash, upgraded.passwordHash);

        // Once more in the new form; wrong passwords fail against all forms.
        auth.signOut();
        QVERIFY(runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("admin-pw"))));
        QVERIFY(!runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("two"))));
        // These refusals cover the wrapped form (packer) and the current form (Packer).
        QVERIFY(!runTask(auth.signIn(QStringLiteral("packer"), QStringLiteral("two "))));
        QVERIFY(!runTask(auth.signIn(QStringLiteral("packer"), QStringLiteral("one "))));
        QVERIFY(runTask(auth.signIn(QStringLiteral("Packer"), QStringLiteral("one"))));
        // No successful sign-in here needed a rewrite: Packer was already current and packer never
        // succeeded.
        QCOMPARE(*f.storedText(), expected);
    }

    void damagedStoredHashFailsWithTheUsualMessage() {
        auto account = AccountFixture::account(QStringLiteral("admin"), QStringLiteral("admin-pw"));
        // Letters in place of digits make the iteration count unreadable; verifying the hash must
        // then fail like a wrong password instead of throwing.
        account.passwordHash.replace(QStringLiteral("$600000$"), QStringLiteral("$6OOOOO$"));
        AccountFixture f;
        f.store({account});
        auto& auth = f.readyAuth();
        QVERIFY(!runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("admin-pw"))));
        QCOMPARE(auth.state().errorMessage, std::optional<QString>(AuthController::wrongCredentialsMessage));
    }

    void waitAfterFailures_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("seconds");
        QTest::newRow("1st") << 1 << 0;
        QTest::newRow("4th") << 4 << 0;
        QTest::newRow("5th: the next attempt waits 1 s") << 5 << 1;
        QTest::newRow("6th") << 6 << 2;
        QTest::newRow("7th") << 7 << 4;
        QTest::newRow("13th") << 13 << 256;
        // The wait doubles from 1 s at the fifth failure, so it equals 2^(failures − 5) seconds:
        // 13 gives 2^8 = 256. For 14 the result would be 512, so the 300 s cap applies.
        QTest::newRow("14th: capped at five minutes") << 14 << 300;
        QTest::newRow("1000th") << 1000 << 300;
    }

    void waitAfterFailures() {
        QFETCH(int, failures);
        QFETCH(int, seconds);
        // waitAfter returns a duration whose count is compared as whole seconds.
        QCOMPARE(AuthController::waitAfter(failures).count(), seconds);
    }

    // The waits as the operator meets them, on a clock the test moves.
    void repeatedFailuresMakeThatNameWait() {
        const QDateTime start(QDate(2026, 3, 2), QTime(9, 0));
        // The controller reads time from this shared clock, so setNow moves it with no real
        // waiting.
        auto clock = std::make_shared<test::ManualClock>(start);
        AccountFixture f({.clock = clock});
        storeThreeAccounts(f);
        auto& auth = f.readyAuth();

        // Five failures cost nothing; typed in any case or spacing, they count for one name.
        const QStringList typed{"admin", "ADMIN", " admin", "Admin ", "admin"};
        for (const auto& name : typed) {
            QVERIFY(!runTask(auth.signIn(name, QStringLiteral("guess"))));
            QCOMPARE(auth.state().errorMessage, std::optional<QString>(AuthController::wrongCredentialsMessage));
            // The first four failures leave retryAt unset; only the fifth sets it.
            if (&name != &typed.last()) QCOMPARE(auth.state().retryAt, std::nullopt);
        }
        // Fifth failure: retryAt = now + waitAfter(5) = start + 1 s.
        QCOMPARE(auth.state().retryAt, std::optional<QDateTime>(start.addSecs(1)));

        // While waiting, even the right password is refused unchecked, and the wait does not grow.
        clock->setNow(start.addMSecs(900));
        // At 900 ms the wait is still running: the right password is refused with the other
        // message, and retryAt does not move.
        QVERIFY(!runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("admin-pw"))));
        QCOMPARE(auth.state().errorMessage, std::optional<QString>(AuthController::tooManyAttemptsMessage));
        QCOMPARE(auth.state().retryAt, std::optional<QDateTime>(start.addSecs(1)));
        // Other names do not wait.
        QVERIFY(runTask(auth.signIn(QStringLiteral("Packer"), QStringLiteral("one"))));

        // 6th failure: 2 s; 7th: 4 s.
        clock->setNow(start.addSecs(1));
        // At exactly retryAt an attempt is allowed again. Sixth failure at start + 1 s adds 2 s,
        // giving start + 3 s.
        QVERIFY(!runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("guess"))));
        QCOMPARE(auth.state().retryAt, std::optional<QDateTime>(start.addSecs(3)));
        clock->setNow(start.addSecs(3));
        // Seventh failure at start + 3 s adds 4 s, giving start + 7 s.
        QVERIFY(!runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("guess"))));
        QCOMPARE(auth.state().retryAt, std::optional<QDateTime>(start.addSecs(7)));

        // A success once the wait is over starts the count again.
        clock->setNow(start.addSecs(7));
        // A success clears the count, so the next failure counts as the first and sets no wait.
        QVERIFY(runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("admin-pw"))));
        QCOMPARE(auth.state().retryAt, std::nullopt);
        QVERIFY(!runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("guess"))));
        QCOMPARE(auth.state().retryAt, std::nullopt);
    }

    // Any signed-in account may change its own password, given the current one: the new one
    // works at the next sign-in, the old one no longer, and no other account changes.
    void changeOwnPassword() {
        AccountFixture f;
        storeThreeAccounts(f);
        auto& auth = f.readyAuth();
        // Wraps the call; nullopt means the change was made, and any text is the refusal message.
        const auto change = [&](const char* current, const char* next) {
            return runTask(auth.changeOwnPassword(QString::fromUtf8(current), QString::fromUtf8(next)));
        };
        // With nobody signed in, the change is refused before any password is looked at.
        QCOMPARE(change("one", "new-secret"), std::optional<QString>(AuthController::notSignedInMessage));

        QVERIFY(runTask(auth.signIn(QStringLiteral("Packer"), QStringLiteral("one"))));
        const auto before = runTask(f.repository->loadUsers());
        QSignalSpy changed(&auth, &ControllerBase::changed);
        QCOMPARE(change("one", "x"), std::optional<QString>(shortPasswordMessage));
        // "1234567" has 7 characters and is refused as too short.
        QCOMPARE(change("one", "1234567"), std::optional<QString>(shortPasswordMessage));
        QCOMPARE(change("one", "Password1"), std::optional<QString>(commonPasswordMessage));
        // Surrounding spaces do not get a common password past the check.
        QCOMPARE(change("one", " qwerty123 "), std::optional<QString>(commonPasswordMessage));
        QCOMPARE(change("two", "new-secret"), std::optional<QString>(AuthController::wrongCurrentPasswordMessage));
        QCOMPARE(change("", "new-secret"), std::optional<QString>(AuthController::wrongCurrentPasswordMessage));
        // No refused change writes anything to the store.
        QCOMPARE(runTask(f.repository->loadUsers()), before);

        // A new password with non-Latin characters is accepted.
        QCOMPARE(change("one", "ใหม่-123456"), std::nullopt);
        QCOMPARE(changed.count(), 0); // the page the operator is on stays
        const auto after = runTask(f.repository->loadUsers());
        QCOMPARE(after.size(), before.size());
        // The lists keep the same order: only Packer's hash changes, and no account's permissions
        // change.
        for (qsizetype i = 0; i < after.size(); ++i) {
            const bool own = after[i].username == QLatin1String("Packer");
            QCOMPARE(after[i].passwordHash != before[i].passwordHash, own);
            QCOMPARE(after[i].permissions, before[i].permissions);
        }
        auth.signOut();
        QVERIFY(!runTask(auth.signIn(QStringLiteral("Packer"), QStringLiteral("one"))));
        QVERIFY(runTask(auth.signIn(QStringLiteral("Packer"), QStringLiteral("ใหม่-123456"))));
        // The lower-case twin still signs in with its own password.
        QVERIFY(runTask(auth.signIn(QStringLiteral("packer"), QStringLiteral("two"))));
    }

    // Guessing the current password here costs the same waits as guessing at the sign-in.
    void wrongCurrentPasswordsCountLikeFailedSignIns() {
        const QDateTime start(QDate(2026, 3, 2), QTime(9, 0));
        auto clock = std::make_shared<test::ManualClock>(start);
        AccountFixture f({.clock = clock});
        storeThreeAccounts(f);
        auto& auth = f.readyAuth();
        QVERIFY(runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("admin-pw"))));
        // Each wrong current password counts as a failed attempt for the signed-in name.
        for (int i = 0; i < AuthController::freeFailures; ++i) {
            QCOMPARE(runTask(auth.changeOwnPassword(QStringLiteral("guess"), QStringLiteral("new-secret"))),
                     std::optional<QString>(AuthController::wrongCurrentPasswordMessage));
        }
        // Once the count reaches its limit, even the right current password is refused with a
        // message of its own, and nothing changes.
        QCOMPARE(runTask(auth.changeOwnPassword(QStringLiteral("admin-pw"), QStringLiteral("new-secret"))),
                 std::optional<QString>(AuthController::tooManyPasswordAttemptsMessage));
        auth.signOut();
        // The change attempts and sign-ins share one count per name.
        QVERIFY2(!runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("admin-pw"))), "the name waits here too");
        // waitAfter gives 1 s after that many failures, so one second later the name may try
        // again.
        clock->setNow(start.addSecs(1));
        QVERIFY(runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("admin-pw"))));
        QCOMPARE(runTask(auth.changeOwnPassword(QStringLiteral("admin-pw"), QStringLiteral("new-secret"))), std::nullopt);
    }

    void unreadableListBecomesAnErrorNotAnException() {
        // Truncated JSON that cannot be parsed.
        AccountFixture f({.storedUsers = QStringLiteral("[{\"username\":")});
        auto& auth = f.readyAuth();
        // Seeding still ends with no error; the parse failure only appears when signIn reads the
        // list.
        QCOMPARE(auth.state(), AuthState{.initialized = true});
        QVERIFY(!runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("first-admin-pw"))));
        QVERIFY(auth.state().initialized);
        QVERIFY(!auth.state().currentUser);
        // The error text is a fixed prefix followed by the reader's detail, so only the prefix is
        // compared.
        QVERIFY2(auth.state().errorMessage && auth.state().errorMessage->startsWith(QStringLiteral("อ่านรายชื่อผู้ใช้ไม่สำเร็จ: ")),
                 qPrintable(auth.state().errorMessage.value_or(QString())));
    }

    void failedSeedingStillEndsTheWait() {
        // No configured password and nowhere to write a generated one: seeding fails.
        AccountFixture f({.initialAdminPassword = QString(), .withPasswordFile = false});
        auto& auth = f.readyAuth();
        // initialized is set even though seeding failed, so anything waiting for it stops waiting.
        QVERIFY(auth.state().initialized);
        QVERIFY2(auth.state().errorMessage && auth.state().errorMessage->startsWith(QStringLiteral("เตรียมรายชื่อผู้ใช้ไม่สำเร็จ: ")),
                 qPrintable(auth.state().errorMessage.value_or(QString())));
    }
};

// The controller needs no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestAuthController)
#include "tst_auth_controller.moc"
