#pragma once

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
    // The initial administrator account with `permissions`.
    [[nodiscard]] virtual UserAccount createUser(AppPermissionSet permissions) = 0;
    [[nodiscard]] virtual QString hashPassword(const QString& password, const QString& salt) const = 0;
    // The file holding a generated initial password while it still exists, so the login screen
    // can say where to find it.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> pendingPasswordFile() const = 0;
};

} // namespace corvanta
