/*
 * Pure helpers over a list of accounts for the users screen: the name-clash and manager checks,
 * finding an account, building the next list after a save or a delete, and hashing a new password
 * into an account. The list functions return new lists and leave their input untouched.
 */
#include "features/users/domain/user_list.h"

#include "features/auth/domain/password_hashing.h"
#include "features/auth/domain/user_repository.h"

#include <QCoroTask>

#include <algorithm>

namespace corvanta {

bool nameTakenByAnother(const QList<UserAccount>& users, const QString& username,
                        const std::optional<QString>& originalUsername) {
    // With originalUsername none, the second test is true for every account, so any
    // case-insensitive match counts. Renaming "Anna" to "ANNA" passes because the only match is
    // the original itself.
    return std::any_of(users.begin(), users.end(), [&](const UserAccount& user) {
        return user.username.compare(username, Qt::CaseInsensitive) == 0 && user.username != originalUsername;
    });
}

QList<UserAccount> withSavedAccount(const QList<UserAccount>& users, UserAccount record,
                                    const std::optional<QString>& originalUsername) {
    QList<UserAccount> next;
    for (const auto& user : users) {
        // This is the same comparison: with no original, nothing is dropped and the record is only
        // added.
        if (user.username != originalUsername) next.append(user);
    }
    next.append(std::move(record));
    // QString's operator< compares UTF-16 code units, not the locale's collation.
    std::stable_sort(next.begin(), next.end(),
                     [](const UserAccount& a, const UserAccount& b) { return a.username < b.username; });
    return next;
}

QList<UserAccount> withoutAccount(const QList<UserAccount>& users, const QString& username) {
    QList<UserAccount> next;
    for (const auto& user : users) {
        if (user.username != username) next.append(user);
    }
    return next;
}

// An empty list has no manager. Callers refuse a change only when the list had a manager before
// it.
bool hasUserManager(const QList<UserAccount>& users) {
    return std::any_of(users.begin(), users.end(), [](const UserAccount& user) {
        return user.permissions.contains(AppPermission::userManagement);
    });
}

const UserAccount* findAccount(const QList<UserAccount>& users, const std::optional<QString>& username) {
    if (!username) return nullptr;
    const auto it = std::find_if(users.begin(), users.end(),
                                 [&](const UserAccount& user) { return user.username == *username; });
    // The pointer points into users, so it lasts only while that list is neither changed nor
    // destroyed.
    return it == users.end() ? nullptr : &*it;
}

// The account is taken by value, so only the returned copy carries the new hash and salt.
QCoro::Task<UserAccount> withNewPassword(UserAccount account, QString password) {
    auto hashing = hashPasswordInBackground(std::move(password));
    const PasswordHash hashed = co_await std::move(hashing);
    account.passwordHash = hashed.hash;
    account.passwordSalt = hashed.salt;
    co_return account;
}

} // namespace corvanta
