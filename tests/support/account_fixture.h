#pragma once

#include "core/async/clock.h"
#include "app/wiring/core_providers.h"
#include "core/platform/preferences_store.h"
#include "app/wiring/auth_providers.h"
#include "features/auth/data/shared_preferences_user_repository.h"
#include "features/auth/domain/auth_controller.h"
#include "features/auth/domain/password_hashing.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QUuid>

#include <memory>
#include <optional>

namespace corvanta::test {

// A real preferences file in a throw-away profile, the account store over it and a container
// holding that store.
class AccountFixture {
public:
    struct Setup {
        // Written under `app_users_v1` before the store is made; none leaves the key absent.
        std::optional<QString> storedUsers;
        QString initialAdminPassword = QStringLiteral("first-admin-pw");
        bool withPasswordFile = true;
        std::shared_ptr<AppLogger> logger;
        // The sign-in's clock (waits after failures); none: the system clock.
        std::shared_ptr<Clock> clock;
    };

    AccountFixture() : AccountFixture(Setup{}) {}
    explicit AccountFixture(Setup setup) {
        preferences = runTask(PreferencesStore::open(QDir(profile.folders().applicationSupport).filePath("prefs.ini")));
        if (setup.storedUsers)
            runTask(preferences->setString(QLatin1String(SharedPreferencesUserRepository::storageKey), *setup.storedUsers));
        passwordFile = setup.withPasswordFile
                           ? SharedPreferencesUserRepository::generatedPasswordFilePath(profile.folders())
                           : QString();
        repository = std::make_shared<SharedPreferencesUserRepository>(
            preferences, SharedPreferencesUserRepository::Options{
                             .initialAdminPassword = setup.initialAdminPassword,
                             .generatedPasswordFile = passwordFile,
                             .logger = setup.logger,
                         });
        ServiceContainer::Overrides overrides;
        overrides.set(userRepositoryProvider, std::shared_ptr<UserRepository>(repository));
        if (setup.clock) overrides.set(clockProvider, setup.clock);
        container = std::make_unique<ServiceContainer>(std::move(overrides));
    }

    // An account storing `password` in the current form. Hashing is slow on purpose, so each
    // name and password pair is hashed once per test program.
    [[nodiscard]] static UserAccount account(const QString& name, const QString& password,
                                             AppPermissionSet permissions = allAppPermissions) {
        static QHash<QString, PasswordHash> hashed;
        const QString key = name + QLatin1Char('\n') + password;
        if (!hashed.contains(key)) hashed.insert(key, hashPassword(password));
        const auto& stored = hashed[key];
        return {name, stored.hash, stored.salt, permissions};
    }

    // An account as older versions stored it: one SHA-256 of a UUID salt, ":" and the password.
    [[nodiscard]] static UserAccount legacyAccount(const QString& name, const QString& password,
                                                   AppPermissionSet permissions = allAppPermissions) {
        const auto salt = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const auto digest = QCryptographicHash::hash((salt + QLatin1Char(':') + password).toUtf8(), QCryptographicHash::Sha256);
        return {name, QString::fromLatin1(digest.toHex()), salt, permissions};
    }

    void store(QList<UserAccount> users) { runTask(repository->saveUsers(std::move(users))); }

    [[nodiscard]] std::optional<QString> storedText() const {
        return preferences->getString(QLatin1String(SharedPreferencesUserRepository::storageKey));
    }

    // The sign-in controller once it has finished initialising.
    [[nodiscard]] AuthController& readyAuth() {
        auto& auth = container->read(authControllerProvider);
        waitUntil([&] { return auth.state().initialized; });
        return auth;
    }

    TempProfile profile;
    QString passwordFile;
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<SharedPreferencesUserRepository> repository;
    std::unique_ptr<ServiceContainer> container;
};

} // namespace corvanta::test
