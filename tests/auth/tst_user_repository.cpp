/*
 * Tests the user repository through AccountFixture, which builds a fresh repository, stored text
 * and password-file path for each test. initialize seeds one administrator only when no list is
 * stored at all: an empty array is left alone, and a list that cannot be read is never
 * overwritten. loadUsers reads the stored JSON array and is lenient with permissions but strict
 * with required fields. saveUsers writes compact JSON. replacePasswordHash rewrites one account's
 * two password fields only when the current hash still matches. When no admin password is
 * configured, one is generated into a file that pendingPasswordFile reports until the file is
 * removed.
 */
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "support/account_fixture.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace corvanta;
using test::AccountFixture;
using test::runTask;

namespace {

// A stored account the way existing stores hold it.
QString storedAccount(const QString& name, const QString& permissionsJson) {
    // Builds the JSON by plain text substitution, so the name is not escaped and the permissions
    // text goes in verbatim. That lets the rows give null, strings or numbers. The 64-'a' hash
    // with a UUID salt has the older stored form.
    return QStringLiteral(R"({"username":"%1","passwordHash":"%2","passwordSalt":"%3","permissions":%4})")
        .arg(name, QString(64, QLatin1Char('a')), QStringLiteral("3f1c2a9e-7b4d-4c1e-9a2f-5d6e7f809a1b"),
             permissionsJson);
}

} // namespace

class TestUserRepository : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyStoreIsSeededWithOneAdministrator() {
        AccountFixture f;
        runTask(f.repository->initialize());
        const auto users = runTask(f.repository->loadUsers());
        QCOMPARE(users.size(), 1);
        const auto& admin = users.first();
        QCOMPARE(admin.username, QStringLiteral("admin"));
        QCOMPARE(admin.permissions, allAppPermissions);
        // 22 is the full permission count. The stored list below must keep declaration order, with
        // syncView at index 10.
        QCOMPARE(admin.permissions.size(), 22);
        // Seeded in the current form from the start.
        QVERIFY2(admin.passwordHash.startsWith(QStringLiteral("pbkdf2-sha256$600000$")), qPrintable(admin.passwordHash));
        QCOMPARE(admin.passwordSalt.size(), 32);
        QVERIFY(verifyPassword(QStringLiteral("first-admin-pw"), admin.passwordHash, admin.passwordSalt));

        // The stored form: compact JSON, keys in order, permission names in declaration order.
        const auto stored = *f.storedText();
        // Compact JSON: no newlines and no space after commas.
        QVERIFY2(!stored.contains(QLatin1Char('\n')) && !stored.contains(QStringLiteral(", ")), qPrintable(stored));
        const auto json = nlohmann::ordered_json::parse(stored.toStdString());
        QCOMPARE(json.size(), 1u);
        std::vector<std::string> keys;
        for (const auto& item : json[0].items()) keys.push_back(item.key());
        QCOMPARE(keys, (std::vector<std::string>{"username", "passwordHash", "passwordSalt", "permissions"}));
        const auto& names = json[0]["permissions"];
        QCOMPARE(names.size(), 22u);
        QCOMPARE(names.front().get<std::string>(), std::string("recordView"));
        QCOMPARE(names[10].get<std::string>(), std::string("syncView"));
        QCOMPARE(names.back().get<std::string>(), std::string("userManagement"));

        // A second start finds the list and changes nothing.
        runTask(f.repository->initialize());
        // A second start finds the stored list and leaves its text unchanged, byte for byte.
        QCOMPARE(*f.storedText(), stored);
        QVERIFY2(!QFile::exists(f.passwordFile), "a configured password is never written to a file");
    }

    void storedEmptyListIsLeftAlone() {
        // An empty array counts as a stored list, so initialize seeds nothing into it.
        AccountFixture f({.storedUsers = QStringLiteral("[]")});
        runTask(f.repository->initialize());
        QCOMPARE(*f.storedText(), QStringLiteral("[]"));
        QVERIFY(runTask(f.repository->loadUsers()).isEmpty());
    }

    void missingPasswordIsGeneratedIntoAUserOnlyFile() {
        auto logger = std::make_shared<AppLogger>(AppLogger::Options{.toStandardError = false});
        logger->captureEntries();
        AccountFixture f({.initialAdminPassword = QString(), .logger = logger});
        runTask(f.repository->initialize());

        QFile file(f.passwordFile);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(f.passwordFile));
        const auto password = QString::fromUtf8(file.readAll()).trimmed();
        file.close(); // Windows removes no file that is open
        // Four groups of five characters joined by '-', drawn from letters and the digits 2 to 9.
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z2-9]{5}(-[A-Za-z2-9]{5}){3}$")).match(password).hasMatch(),
                 qPrintable(password));
#ifndef Q_OS_WIN // Windows keeps it user-only by the profile folder's ACL, not by mode bits
        // ReadUser and WriteUser are masked out because for the current user they match the owner
        // bits. What is left must be exactly owner read and write, with no group or other access.
        QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif

        const auto admin = runTask(f.repository->loadUsers()).first();
        QVERIFY(verifyPassword(password, admin.passwordHash, admin.passwordSalt));

        // The info log names the file's path, while the loop below checks that no entry holds the
        // password itself.
        QVERIFY(logger->hasCaptured(LogLevel::info, f.passwordFile));
        for (const auto& entry : logger->capturedEntries())
            QVERIFY2(!entry.message.contains(password), "the log must never hold the password");

        // pendingPasswordFile reports the file while it exists and nothing once it is removed.
        QCOMPARE(runTask(f.repository->pendingPasswordFile()), std::optional<QString>(f.passwordFile));
        QVERIFY(QFile::remove(f.passwordFile));
        QCOMPARE(runTask(f.repository->pendingPasswordFile()), std::nullopt);
    }

    void passwordThatCannotBeRecordedSeedsNothing() {
        AccountFixture f({.initialAdminPassword = QString()});
        // The password file's folder is taken by a plain file.
        QFile blocker(f.profile.folders().applicationSupport);
        // The preferences file inside the folder is removed first; then the folder is removed and
        // a plain file takes its path.
        QVERIFY(QFile::remove(f.preferences->filePath()));
        QVERIFY(QDir(f.profile.folders().applicationSupport).removeRecursively());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // initialize throws and stores no list, so there is no administrator whose generated
        // password was never recorded.
        QVERIFY_THROWS_EXCEPTION(FileSystemError, runTask(f.repository->initialize()));
        QCOMPARE(f.storedText(), std::nullopt);
    }

    // With a configured password, initialize deletes a password file left from an earlier start,
    // and nothing is pending after that.
    void configuredPasswordRemovesAStalePasswordFile() {
        AccountFixture f;
        QVERIFY(QDir().mkpath(QFileInfo(f.passwordFile).absolutePath()));
        QFile stale(f.passwordFile);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("old-password\n");
        stale.close();
        runTask(f.repository->initialize());
        QVERIFY(!QFile::exists(f.passwordFile));
        QCOMPARE(runTask(f.repository->pendingPasswordFile()), std::nullopt);
    }

    void permissionsAreReadLeniently() {
        AccountFixture f({.storedUsers = QStringLiteral("[%1]").arg(
                              storedAccount(QStringLiteral("packer"), QStringLiteral(R"(["syncView","flyToMoon",7])")))});
        const auto users = runTask(f.repository->loadUsers());
        QCOMPARE(users.size(), 1);
        QCOMPARE(users.first().permissions, AppPermissionSet{AppPermission::syncView});
        runTask(f.repository->saveUsers(users));
        const auto json = nlohmann::ordered_json::parse(f.storedText()->toStdString());
        // Saving writes back only the permissions that were kept on reading.
        QCOMPARE(json[0]["permissions"].dump(), std::string(R"(["syncView"])"));
    }

    void loadingStoredLists_data() {
        QTest::addColumn<QString>("stored");
        // Any non-negative value is the expected number of accounts loaded.
        QTest::addColumn<int>("expectedCount"); // -1: reading fails

        const auto packer = storedAccount(QStringLiteral("packer"), QStringLiteral("[]"));
        // Empty text reads as an empty list, not as a format error.
        QTest::newRow("empty text") << QString() << 0;
        QTest::newRow("items that are not objects are skipped")
            << QStringLiteral("[1,\"x\",null,[],%1]").arg(packer) << 1;
        // null permissions give an account with no permissions, while a string in their place
        // fails (last row).
        QTest::newRow("null permissions") << QStringLiteral("[%1]").arg(storedAccount("a", "null")) << 1;
        QTest::newRow("stored order kept")
            << QStringLiteral("[%1,%2]").arg(storedAccount("zed", "[]"), storedAccount("Amy", "[]")) << 2;
        QTest::newRow("not JSON") << QStringLiteral("[{oops") << -1;
        // One object that is not inside an array fails to load.
        QTest::newRow("not an array") << packer << -1;
        QTest::newRow("no hash")
            << QStringLiteral(R"([{"username":"a","passwordSalt":"s","permissions":[]}])") << -1;
        QTest::newRow("name is a number")
            << QStringLiteral(R"([{"username":5,"passwordHash":"h","passwordSalt":"s","permissions":[]}])") << -1;
        QTest::newRow("permissions not a list") << QStringLiteral("[%1]").arg(storedAccount("a", "\"syncView\"")) << -1;
    }

    void loadingStoredLists() {
        QFETCH(QString, stored);
        QFETCH(int, expectedCount);
        AccountFixture f({.storedUsers = stored});
        if (expectedCount < 0) {
            // A failing read throws FormatError, and the initialize call below must not seed over
            // the unreadable text.
            QVERIFY_THROWS_EXCEPTION(FormatError, runTask(f.repository->loadUsers()));
            // Nothing is repaired or overwritten, not even by a later start.
            runTask(f.repository->initialize());
            QCOMPARE(*f.storedText(), stored);
            return;
        }
        const auto users = runTask(f.repository->loadUsers());
        QCOMPARE(users.size(), expectedCount);
        if (QTest::currentDataTag() == QLatin1String("stored order kept")) {
            QCOMPARE(users[0].username, QStringLiteral("zed"));
            QCOMPARE(users[1].username, QStringLiteral("Amy"));
        }
    }

    void absentListReadsAsEmpty() {
        AccountFixture f;
        // With no stored text at all, loadUsers gives an empty list without seeding; only
        // initialize seeds.
        QVERIFY(runTask(f.repository->loadUsers()).isEmpty());
    }

    // Only the named account's two password fields change; every other byte of the stored text
    // stays, including what this version does not know (extra keys, unknown permission names).
    void replacingAHashTouchesNothingElse() {
        // "Packer" differs from the target only in letter case. It appears twice, around the
        // target, so a name match that ignores case would show up as a change.
        const QString others =
            QStringLiteral(R"({"username":"Packer","passwordHash":"%1","passwordSalt":"s1","permissions":["recordView","retiredRight"],"note":"day shift"})")
                .arg(QString(64, QLatin1Char('b')));
        const QString target = QStringLiteral(R"({"username":"packer","passwordHash":"%1","passwordSalt":"s2","permissions":["syncView"]})")
                                   .arg(QString(64, QLatin1Char('c')));
        const QString stored = QLatin1Char('[') + others + QLatin1Char(',') + target + QLatin1Char(',') + others + QLatin1Char(']');
        AccountFixture f({.storedUsers = stored});
        // An unsalted-looking hash of 'd's with 32 'e's as salt; the test only compares text, so
        // the digest need not be real.
        const PasswordHash next{QStringLiteral("pbkdf2-sha256$600000$") + QString(64, QLatin1Char('d')), QString(32, QLatin1Char('e'))};

        // The third argument is the hash expected to be stored now. The call writes only when it
        // matches and reports whether it wrote.
        QVERIFY(runTask(f.repository->replacePasswordHash(QStringLiteral("packer"), QString(64, QLatin1Char('c')), next)));
        QString expected = stored;
        // The 'c' run and "s2" occur only in the target, so replacing them in the input text gives
        // exactly the expected stored text.
        expected.replace(QString(64, QLatin1Char('c')), next.hash).replace(QStringLiteral("\"s2\""), QLatin1Char('"') + next.salt + QLatin1Char('"'));
        QCOMPARE(*f.storedText(), expected);

        // Changed meanwhile (another hash now, or the letter case differs): nothing is written.
        QVERIFY(!runTask(f.repository->replacePasswordHash(QStringLiteral("packer"), QString(64, QLatin1Char('c')), next)));
        // Names are matched with letter case: "PACKER" matches no account even with the current
        // hash.
        QVERIFY(!runTask(f.repository->replacePasswordHash(QStringLiteral("PACKER"), next.hash, next)));
        QCOMPARE(*f.storedText(), expected);
    }

    void failingWriteFailsTheSave() {
        AccountFixture f;
        // The hook runs before the preferences file is written, and its exception must reach the
        // caller of saveUsers.
        f.preferences->setBeforeWriteHook([](const QString&) { throw FileSystemError(QStringLiteral("disk full")); });
        QList<UserAccount> users{AccountFixture::account(QStringLiteral("packer"), QStringLiteral("pw"))};
        QVERIFY_THROWS_EXCEPTION(FileSystemError, runTask(f.repository->saveUsers(users)));
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestUserRepository)
#include "tst_user_repository.moc"
