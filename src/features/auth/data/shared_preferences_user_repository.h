#pragma once

#include "features/auth/domain/user_repository.h"

#include <memory>

namespace corvanta {

class AppLogger;
class PreferencesStore;
struct AppFolders;

// The accounts as one compact JSON array under the preferences key `app_users_v1`.
class SharedPreferencesUserRepository final : public UserRepository {
public:
    static constexpr auto storageKey = "app_users_v1";

    struct Options {
        // From the installation's configuration; when empty, seeding generates one.
        QString initialAdminPassword;
        // Where a generated password is written for the operator (user-only file).
        QString generatedPasswordFile;
        std::shared_ptr<AppLogger> logger;
    };

    explicit SharedPreferencesUserRepository(std::shared_ptr<PreferencesStore> preferences, Options options = {});

    QCoro::Task<> initialize() override;
    QCoro::Task<QList<UserAccount>> loadUsers() override;
    QCoro::Task<> saveUsers(QList<UserAccount> users) override;
    UserAccount createUser(AppPermissionSet permissions) override;
    [[nodiscard]] QString hashPassword(const QString& password, const QString& salt) const override;
    QCoro::Task<std::optional<QString>> pendingPasswordFile() const override;

    [[nodiscard]] static QString hashOf(const QString& password, const QString& salt);
    [[nodiscard]] static QString newSalt();
    // 20 characters from a 56-letter alphabet without look-alikes (about 116 bits), in groups of five.
    [[nodiscard]] static QString generatePassword();
    [[nodiscard]] static QString generatedPasswordFilePath(const AppFolders& folders);

private:
    std::shared_ptr<PreferencesStore> m_preferences;
    Options m_options;
};

} // namespace corvanta
