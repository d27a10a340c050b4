#pragma once

#include "core/platform/preferences_store.h"
#include "features/auth/auth_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "features/auth/data/shared_preferences_user_repository.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QDir>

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
        container = std::make_unique<ServiceContainer>(
            ServiceContainer::Overrides{}.set(userRepositoryProvider, std::shared_ptr<UserRepository>(repository)));
    }

    // An account with a fresh salt and the hash of `password`.
    [[nodiscard]] static UserAccount account(const QString& name, const QString& password,
                                             AppPermissionSet permissions = allAppPermissions) {
        const auto salt = SharedPreferencesUserRepository::newSalt();
        return {name, SharedPreferencesUserRepository::hashOf(password, salt), salt, permissions};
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
