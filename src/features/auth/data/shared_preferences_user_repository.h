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

    [[nodiscard]] QCoro::Task<> initialize() override;
    [[nodiscard]] QCoro::Task<QList<UserAccount>> loadUsers() override;
    [[nodiscard]] QCoro::Task<> saveUsers(QList<UserAccount> users) override;
    [[nodiscard]] QCoro::Task<UserAccount> createUser(AppPermissionSet permissions) override;
    [[nodiscard]] QCoro::Task<bool> replacePasswordHash(QString username, QString currentHash, PasswordHash next) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> pendingPasswordFile() const override;
    [[nodiscard]] QCoro::Task<> dropChangedGeneratedPassword() override;

    // 20 characters from a 56-letter alphabet without look-alikes (about 116 bits), in groups of five.
    [[nodiscard]] static QString generatePassword();
    [[nodiscard]] static QString generatedPasswordFilePath(const AppFolders& folders);

private:
    // Stored hashes of the old single-SHA-256 form are wrapped in the slow hash at once, so none
    // waits for its account's next sign-in.
    [[nodiscard]] QCoro::Task<> wrapLegacyHashes();

    std::shared_ptr<PreferencesStore> m_preferences;
    Options m_options;
    bool m_checkedStoredList = false;
};

} // namespace corvanta
