#include "features/auth/domain/auth_controller.h"

#include "core/async/fire_and_forget.h"
#include "core/errors/app_error.h"
#include "features/auth/auth_providers.h"
#include "features/auth/domain/user_repository.h"

#include <QPointer>

namespace corvanta {

namespace {

// Compares digests without stopping at the first differing character.
bool sameDigest(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    char16_t difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) difference |= a[i].unicode() ^ b[i].unicode();
    return difference == 0;
}

} // namespace

AuthController::AuthController(ServiceContainer& container) : StateController(AuthState{}), m_container(container) {
    fireAndForget(initialize());
}

QCoro::Task<> AuthController::initialize() {
    QPointer<AuthController> self(this);
    std::optional<QString> failure;
    try {
        co_await m_container.read(userRepositoryProvider).initialize();
    } catch (...) {
        failure = QStringLiteral("เตรียมรายชื่อผู้ใช้ไม่สำเร็จ: ") + errorText(std::current_exception());
    }
    if (!self) co_return;
    // Ready either way: a login screen that waits for ever helps nobody; the failure is shown instead.
    publish(AuthState{.initialized = true, .currentUser = std::nullopt, .errorMessage = failure});
}

QCoro::Task<bool> AuthController::signIn(QString username, QString password) {
    QPointer<AuthController> self(this);
    const auto name = username.trimmed().toLower();
    UserRepository* repository = nullptr;
    QList<UserAccount> users;
    std::optional<QString> failure;
    try {
        repository = &m_container.read(userRepositoryProvider);
        users = co_await repository->loadUsers();
    } catch (...) {
        failure = QStringLiteral("อ่านรายชื่อผู้ใช้ไม่สำเร็จ: ") + errorText(std::current_exception());
    }
    if (!self) co_return false;
    if (!failure) {
        for (const auto& user : users) {
            // A matching name with a wrong password does not end the search.
            if (user.username.toLower() == name &&
                sameDigest(repository->hashPassword(password, user.passwordSalt), user.passwordHash)) {
                publish(AuthState{.initialized = true, .currentUser = user, .errorMessage = std::nullopt});
                co_return true;
            }
        }
    }
    publish(AuthState{.initialized = state().initialized,
                      .currentUser = std::nullopt,
                      .errorMessage = failure.value_or(wrongCredentialsMessage)});
    co_return false;
}

void AuthController::signOut() { publish(AuthState{.initialized = true}); }

void AuthController::refreshCurrentUser(UserAccount account) {
    if (!state().currentUser || state().currentUser->username != account.username) return;
    publish(AuthState{.initialized = true, .currentUser = std::move(account), .errorMessage = std::nullopt});
}

} // namespace corvanta
