#include "support/account_fixture.h"

#include <QSignalSpy>
#include <QThread>
#include <QTest>

using namespace corvanta;
using test::AccountFixture;
using test::runTask;

namespace {

const AppPermissionSet kPackerPermissions{AppPermission::recordView, AppPermission::recordStartStop};

// admin / admin-pw; "Packer" / one; "packer" / two — the last two differ only in letter case.
void storeThreeAccounts(AccountFixture& f) {
    f.store({AccountFixture::account(QStringLiteral("admin"), QStringLiteral("admin-pw")),
             AccountFixture::account(QStringLiteral("Packer"), QStringLiteral("one"), kPackerPermissions),
             AccountFixture::account(QStringLiteral("packer"), QStringLiteral("two"), {AppPermission::syncView})});
}

} // namespace

class TestAuthController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsNotReadyAndBecomesReadyAfterSeeding() {
        AccountFixture f;
        // Slows the seeding write so the first state can be seen.
        f.preferences->setBeforeWriteHook([](const QString&) { QThread::msleep(100); });
        auto& auth = f.container->read(authControllerProvider);
        QCOMPARE(auth.state(), AuthState{});
        QVERIFY(test::waitUntil([&] { return auth.state().initialized; }));
        QCOMPARE(auth.state(), AuthState{.initialized = true});
        QCOMPARE(runTask(f.repository->loadUsers()).size(), 1);
        QVERIFY(runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("first-admin-pw"))));
    }

    void signIn_data() {
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("signedInAs"); // empty: refused

        QTest::newRow("capitals") << "ADMIN" << "admin-pw" << "admin";
        QTest::newRow("spaces around the name") << "  admin \t" << "admin-pw" << "admin";
        QTest::newRow("password with a trailing space") << "admin" << "admin-pw " << "";
        QTest::newRow("password with a leading space") << "admin" << " admin-pw" << "";
        QTest::newRow("wrong password") << "admin" << "Admin-pw" << "";
        QTest::newRow("unknown name") << "nobody" << "admin-pw" << "";
        QTest::newRow("empty name and password") << "" << "" << "";
        // The first name that matches with a wrong password does not end the search.
        QTest::newRow("case twins: first one's password, lower case") << "packer" << "one" << "Packer";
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
        QCOMPARE(changed.count(), 1);
        if (signedInAs.isEmpty()) {
            QVERIFY(!result);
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
        QVERIFY(auth.state().has(AppPermission::userManagement));

        // A failed attempt signs the previous account out.
        QVERIFY(!runTask(auth.signIn(QStringLiteral("Packer"), QStringLiteral("nope"))));
        for (const auto permission : allValues<AppPermission>()) QVERIFY(!auth.state().has(permission));
        QVERIFY(auth.state().errorMessage);

        QVERIFY(runTask(auth.signIn(QStringLiteral("Packer"), QStringLiteral("one"))));
        QCOMPARE(auth.state().errorMessage, std::nullopt);
        QVERIFY(auth.state().has(AppPermission::recordStartStop));
        QVERIFY(!auth.state().has(AppPermission::settingsView));
    }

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
        QCOMPARE(auth.state(), signedIn);

        const auto saved = AccountFixture::account(QStringLiteral("Packer"), QStringLiteral("new"), changedPermissions);
        auth.refreshCurrentUser(saved);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(auth.state(), (AuthState{.initialized = true, .currentUser = saved, .errorMessage = std::nullopt}));
        QVERIFY(auth.state().has(AppPermission::settingsView));
        QVERIFY(!auth.state().has(AppPermission::recordView));
    }

    void signOutLeavesNobodyAndNoError() {
        AccountFixture f;
        storeThreeAccounts(f);
        auto& auth = f.readyAuth();
        QVERIFY(runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("admin-pw"))));
        QSignalSpy changed(&auth, &ControllerBase::changed);
        auth.signOut();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(auth.state(), AuthState{.initialized = true});
    }

    void unreadableListBecomesAnErrorNotAnException() {
        AccountFixture f({.storedUsers = QStringLiteral("[{\"username\":")});
        auto& auth = f.readyAuth();
        QCOMPARE(auth.state(), AuthState{.initialized = true});
        QVERIFY(!runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("first-admin-pw"))));
        QVERIFY(auth.state().initialized);
        QVERIFY(!auth.state().currentUser);
        QVERIFY2(auth.state().errorMessage && auth.state().errorMessage->startsWith(QStringLiteral("อ่านรายชื่อผู้ใช้ไม่สำเร็จ: ")),
                 qPrintable(auth.state().errorMessage.value_or(QString())));
    }

    void failedSeedingStillEndsTheWait() {
        // No configured password and nowhere to write a generated one: seeding fails.
        AccountFixture f({.initialAdminPassword = QString(), .withPasswordFile = false});
        auto& auth = f.readyAuth();
        QVERIFY(auth.state().initialized);
        QVERIFY2(auth.state().errorMessage && auth.state().errorMessage->startsWith(QStringLiteral("เตรียมรายชื่อผู้ใช้ไม่สำเร็จ: ")),
                 qPrintable(auth.state().errorMessage.value_or(QString())));
    }
};

QTEST_GUILESS_MAIN(TestAuthController)
#include "tst_auth_controller.moc"
