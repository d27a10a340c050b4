/*
 * Checks what starting the application on an empty profile does for the first administrator: a
 * configured initial password, a generated one written to a file for the operator, and the data
 * folder's permissions. Each case runs the full composition root on a temporary profile with a
 * capturing logger, waits for the auth controller to initialise, and signs in through it. Repeated
 * starts on one profile show what a later start keeps or removes.
 */
#include "app/startup/composition_root.h"
#include "core/logging/app_logger.h"
#include "app/wiring/auth_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "features/auth/data/shared_preferences_user_repository.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace corvanta;
using test::runTask;

namespace {

struct Started {
    StartedApp result;
    // The controller is read from the started app's container through its provider.
    AuthController& auth() { return result.container->read(authControllerProvider); }
    bool signIn(const QString& name, const QString& password) {
        auto& controller = auth();
        // Signing in waits until the controller reports its state initialised.
        test::waitUntil([&] { return controller.state().initialized; });
        return runTask(controller.signIn(name, password));
    }
};

Started start(const test::TempProfile& profile, std::shared_ptr<AppLogger> logger) {
    CompositionRoot::Options options;
    options.folders = profile.folders();
    // Starts in one case can share a logger, so entries from several starts accumulate in it.
    options.createLogger = [logger] { return logger; };
    return Started{runTask(CompositionRoot(options).initialize())};
}

std::shared_ptr<AppLogger> capturingLogger() {
    // No standard-error output; captured entries can be inspected with hasCaptured and
    // capturedEntries.
    auto logger = std::make_shared<AppLogger>(AppLogger::Options{.toStandardError = false});
    logger->captureEntries();
    return logger;
}

QString readText(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives an empty string.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace

class TestAccountStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Cleared so that a CORVANTA_CONFIG set in the outer environment does not affect these runs.
    void initTestCase() { qunsetenv("CORVANTA_CONFIG"); }

    void configuredPasswordSignsInTheFirstAdministrator() {
        test::TempProfile profile;
        QVERIFY(QDir().mkpath(profile.folders().userConfig));
        QFile config(profile.folders().userConfig + QStringLiteral("/corvanta.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The configured password contains spaces, and "desk 7" is a prefix of it.
        config.write("[accounts]\ninitial_admin_password = desk 7 secret\n");
        config.close();

        auto started = start(profile, capturingLogger());
        // The prefix is refused: the whole value, spaces included, is the password.
        QVERIFY(!started.signIn(QStringLiteral("admin"), QStringLiteral("desk 7")));
        QVERIFY(started.signIn(QStringLiteral("admin"), QStringLiteral("desk 7 secret")));
        QVERIFY(started.auth().state().has(AppPermission::userManagement));
        // A configured password means no generated-password file is written.
        QVERIFY(!QFile::exists(SharedPreferencesUserRepository::generatedPasswordFilePath(profile.folders())));
    }

    void withoutConfigurationTheGeneratedPasswordIsKeptForTheOperator() {
        test::TempProfile profile;
        auto logger = capturingLogger();
        const auto file = SharedPreferencesUserRepository::generatedPasswordFilePath(profile.folders());
        QString password;
        {
            auto started = start(profile, logger);
            password = readText(file);
            // At least 20 characters; on failure the message names the file.
            QVERIFY2(password.size() >= 20, qPrintable(file));
#ifndef Q_OS_WIN // Windows keeps it user-only by the profile folder's ACL, not by mode bits
            // Only owner read and write may remain: no group or other bits and no owner execute.
            QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteOther | QFileDevice::ExeOwner),
                     QFileDevice::Permissions());
#endif
            // The log names the file's path; the loop below checks that no entry contains the
            // password itself.
            QVERIFY(logger->hasCaptured(LogLevel::info, file));
            QVERIFY(started.signIn(QStringLiteral("admin"), password));
        }
        for (const auto& entry : logger->capturedEntries())
            QVERIFY2(!entry.message.contains(password), qPrintable(entry.message));

        // The next start finds the account and leaves the password as it was.
        {
            auto again = start(profile, logger);
            QCOMPARE(readText(file), password);
            QVERIFY(again.signIn(QStringLiteral("admin"), password));
            // Once changed, the written-down password goes.
            QCOMPARE(test::runTask(again.auth().changeOwnPassword(password, QStringLiteral("desk-7-own-pw"))), std::nullopt);
            QVERIFY(!QFile::exists(file));
        }
        // A file naming a password no account takes any more (left by an older version) goes at
        // the next start; one that still works would have stayed (above).
        QFile stale(file);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // The old generated password is written back with a trailing newline, which readText
        // trims.
        stale.write(password.toUtf8() + '\n');
        stale.close();
        auto third = start(profile, logger);
        QVERIFY(!QFile::exists(file));
        // The own password still works after the stale file is removed.
        QVERIFY(third.signIn(QStringLiteral("admin"), QStringLiteral("desk-7-own-pw")));
    }

#ifndef Q_OS_WIN
    // The data folder (accounts, preferences, database, captures) is the user's alone, also when
    // it was made wider before.
    void theDataFolderIsPrivate() {
        test::TempProfile profile;
        const auto folder = profile.folders().applicationSupport;
        QVERIFY(QDir().mkpath(folder));
        // Before the start the folder is readable and traversable by group and others.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther));
        auto started = start(profile, capturingLogger());
        // Signs in with the generated password, so the start has fully completed before
        // permissions are read.
        QVERIFY(started.signIn(QStringLiteral("admin"), readText(SharedPreferencesUserRepository::generatedPasswordFilePath(profile.folders()))));
        // After the start no group or other bits remain on the folder.
        QCOMPARE(QFile::permissions(folder) & (QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }
#endif
};

QTEST_MAIN(TestAccountStartup)
#include "tst_account_startup.moc"
