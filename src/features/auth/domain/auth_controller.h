#pragma once

#include "core/records/state_controller.h"
#include "features/auth/domain/auth_state.h"

#include <QCoroTask>

namespace corvanta {

class ServiceContainer;

// The sign-in state. Starts not ready, initialises the account store, then waits for sign-ins.
// The account store is read from the container at every call.
class AuthController final : public StateController<AuthState> {
    Q_OBJECT
public:
    static inline const QString wrongCredentialsMessage = QStringLiteral("ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง");

    explicit AuthController(ServiceContainer& container);

    // True when an account matched; otherwise publishes the failed state.
    [[nodiscard]] QCoro::Task<bool> signIn(QString username, QString password);
    void signOut();
    // Takes over a saved account's changes when it is the signed-in one (same name, same case).
    void refreshCurrentUser(UserAccount account);

private:
    QCoro::Task<> initialize();

    ServiceContainer& m_container;
};

} // namespace corvanta
