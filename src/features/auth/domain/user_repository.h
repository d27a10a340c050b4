#pragma once

#include "features/auth/domain/password_hashing.h"
#include "features/auth/domain/user_account.h"

#include <QCoroTask>
#include <QList>

#include <optional>

namespace corvanta {

// The stored list of local accounts.
class UserRepository {
public:
    virtual ~UserRepository() = default;

    // Seeds the initial administrator account when no list is stored at all.
    [[nodiscard]] virtual QCoro::Task<> initialize() = 0;
    // The accounts in stored order; throws when the stored list cannot be read.
    [[nodiscard]] virtual QCoro::Task<QList<UserAccount>> loadUsers() = 0;
    // Replaces the whole stored list; finishes once it is written.
    [[nodiscard]] virtual QCoro::Task<> saveUsers(QList<UserAccount> users) = 0;
    // The initial administrator account with `permissions` (its password hashed off the UI thread).
    [[nodiscard]] virtual QCoro::Task<UserAccount> createUser(AppPermissionSet permissions) = 0;
    // Rewrites the password of the first stored account named `username` (same case) whose hash is
    // still `currentHash`, touching nothing else in the stored list. False when no such account is
    // stored any more (the list changed meanwhile).
    [[nodiscard]] virtual QCoro::Task<bool> replacePasswordHash(QString username, QString currentHash,
                                                              PasswordHash next) = 0;
    // The file holding a generated initial password while it still exists, so the login screen
    // can say where to find it.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> pendingPasswordFile() const = 0;
    // Removes the generated initial password's file once no account signs in with that password
    // any more (it was changed), so it does not lie around as a written-down secret.
    [[nodiscard]] virtual QCoro::Task<> dropChangedGeneratedPassword() { co_return; }
};

} // namespace corvanta
