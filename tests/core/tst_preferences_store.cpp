#include "core/errors/app_error.h"
#include "core/platform/preferences_store.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace corvanta;

class TestPreferencesStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileIsUserOnlyAndSurvivesReopening() {
        test::TempProfile profile;
        const auto path = profile.file("nested/folder/prefs.ini");
        auto store = test::runTask(PreferencesStore::open(path));
        QVERIFY(QFileInfo::exists(path));
#ifndef Q_OS_WIN // Windows keeps it user-only by the profile folder's ACL, not by mode bits
        const auto userOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), userOnly);
#endif

        const QString json = QStringLiteral(R"([{"username":"admin","permissions":["a","b"]}, "ไทย; x=1"])");
        test::runTask(store->setString(QStringLiteral("app_users_v1"), json));
        test::runTask(store->setString(QStringLiteral("other"), QStringLiteral("1")));
        test::runTask(store->remove(QStringLiteral("other")));
        QCOMPARE(store->getString(QStringLiteral("app_users_v1")).value(), json);
        // Rewrites keep the file user-only.
#ifndef Q_OS_WIN // Windows keeps it user-only by the profile folder's ACL, not by mode bits
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), userOnly);
#endif

#ifndef Q_OS_WIN
        // Made readable by others meanwhile (a copy, a restore): narrowed again at the next open.
        QVERIFY(QFile::setPermissions(path, userOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
#endif
        auto reopened = test::runTask(PreferencesStore::open(path));
        QCOMPARE(reopened->getString(QStringLiteral("app_users_v1")).value(), json);
        QVERIFY(!reopened->containsKey(QStringLiteral("other")));
#ifndef Q_OS_WIN
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), userOnly);
#endif
    }

    void readsSeeWritesAtOnce() {
        test::TempProfile profile;
        auto store = test::runTask(PreferencesStore::open(profile.file("prefs.ini")));
        auto write = store->setString(QStringLiteral("k"), QStringLiteral("v"));
        QCOMPARE(store->getString(QStringLiteral("k")).value(), QStringLiteral("v"));
        test::runTask(std::move(write));
    }

    void failedWriteFailsTheOperation() {
        test::TempProfile profile;
        const auto path = profile.file("prefs.ini");
        auto store = test::runTask(PreferencesStore::open(path));
        // A folder where the file should be: no user, root included, can write it.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path + "/x"));
        QVERIFY_THROWS_EXCEPTION(FileSystemError, test::runTask(store->setString("k", "v")));
    }

    void folderThatCannotBeMadeFailsOpening() {
        test::TempProfile profile;
        QFile blocker(profile.file("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(FileSystemError,
                                 test::runTask(PreferencesStore::open(profile.file("blocker/prefs.ini"))));
    }
};

QTEST_GUILESS_MAIN(TestPreferencesStore)
#include "tst_preferences_store.moc"
