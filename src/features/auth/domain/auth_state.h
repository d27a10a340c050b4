#pragma once

#include "features/auth/domain/user_account.h"

#include <QDateTime>

#include <optional>

namespace corvanta {

// Whether the account store is ready, who is signed in and the last sign-in error.
struct AuthState {
    bool initialized = false;
    std::optional<UserAccount> currentUser;
    std::optional<QString> errorMessage;
    // After repeated failures for the name last tried: when it may be tried again.
    std::optional<QDateTime> retryAt;

    // False when nobody is signed in.
    [[nodiscard]] bool has(AppPermission permission) const {
        return currentUser && currentUser->permissions.contains(permission);
    }

    bool operator==(const AuthState&) const = default;
};

} // namespace corvanta
