#pragma once

#include "features/auth/domain/user_account.h"

#include <QCoroTask>
#include <QList>

#include <optional>

namespace corvanta {

class UserRepository;

// Whether an account other than `originalUsername` (exact name) already has `username` in any
// letter case. Renaming an account to another case of its own name is allowed.
[[nodiscard]] bool nameTakenByAnother(const QList<UserAccount>& users, const QString& username,
                                      const std::optional<QString>& originalUsername);

// The list after saving `record` in place of `originalUsername` (none: a new account), sorted by
// name comparing code values, so capitals come before small letters.
[[nodiscard]] QList<UserAccount> withSavedAccount(const QList<UserAccount>& users, UserAccount record,
                                                  const std::optional<QString>& originalUsername);

// The list without every account named exactly `username`.
[[nodiscard]] QList<UserAccount> withoutAccount(const QList<UserAccount>& users, const QString& username);

// Whether any account may manage users. A change that leaves none is refused: the shop would be
// locked out of its own accounts.
[[nodiscard]] bool hasUserManager(const QList<UserAccount>& users);

// The first account named exactly `username`; none when there is none.
[[nodiscard]] const UserAccount* findAccount(const QList<UserAccount>& users, const std::optional<QString>& username);

// `account` with `password` set: a fresh salt and the slow hash of it, worked out off the UI thread.
[[nodiscard]] QCoro::Task<UserAccount> withNewPassword(UserAccount account, QString password);

} // namespace corvanta
