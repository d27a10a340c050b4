#pragma once

#include "core/model/state_controller.h"
#include "features/auth/domain/auth_state.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>

#include <chrono>
#include <memory>

namespace corvanta {

class AppLogger;
class Clock;
class StationJournal;
class UserRepository;

// The sign-in state. Starts not ready, initialises the account store, then waits for sign-ins.
// The account store is read from the container at every call.
class AuthController final : public StateController<AuthState> {
    Q_OBJECT
public:
    static inline const QString wrongCredentialsMessage = QStringLiteral("ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง");
    static inline const QString tooManyAttemptsMessage = QStringLiteral("เข้าสู่ระบบผิดหลายครั้งเกินไป");
    // Failures for one name that cost no waiting; each one after that doubles the wait.
    static constexpr int freeFailures = 5;
    static constexpr std::chrono::seconds longestWait{300};
    // Refusals of an own-password change.
    static inline const QString notSignedInMessage = QStringLiteral("กรุณาเข้าสู่ระบบก่อนเปลี่ยนรหัสผ่าน");
    static inline const QString wrongCurrentPasswordMessage = QStringLiteral("รหัสผ่านปัจจุบันไม่ถูกต้อง");
    static inline const QString tooManyPasswordAttemptsMessage =
        QStringLiteral("ใส่รหัสผ่านผิดหลายครั้งเกินไป กรุณารอสักครู่แล้วลองใหม่");
    static inline const QString accountGoneMessage =
        QStringLiteral("ไม่พบบัญชีนี้ในรายชื่อผู้ใช้แล้ว กรุณาติดต่อผู้ดูแลระบบ");
    static inline const QString accountChangedMessage =
        QStringLiteral("บัญชีนี้เพิ่งถูกแก้ไขจากที่อื่น กรุณาเปลี่ยนรหัสผ่านอีกครั้ง");

    // `logger` and `journal` may be null (nothing is logged or journaled then).
    AuthController(std::shared_ptr<UserRepository> users, std::shared_ptr<Clock> clock,
                   std::shared_ptr<AppLogger> logger, std::shared_ptr<StationJournal> journal = nullptr);

    // True when an account matched; otherwise publishes the failed state. While the typed name
    // is still waiting after repeated failures, refuses without checking the password.
    [[nodiscard]] QCoro::Task<bool> signIn(QString username, QString password);
    void signOut();
    // Takes over a saved account's changes when it is the signed-in one (same name, same case).
    void refreshCurrentUser(UserAccount account);
    // Sets a new password for the signed-in account, which needs no permission but the current
    // password (checked against the stored list, and counted like a failed sign-in when wrong).
    // Returns why it was refused, for the operator; none once the new password is stored. The
    // sign-in state is not republished: that would start the navigation again at "/".
    [[nodiscard]] QCoro::Task<std::optional<QString>> changeOwnPassword(QString currentPassword, QString newPassword);

    // How long a name waits after `failures` failed sign-ins in a row: none for the first five,
    // then 1 s, 2 s, 4 s, ... up to five minutes.
    [[nodiscard]] static std::chrono::seconds waitAfter(int failures);

private:
    struct Attempts {
        int failures = 0;
        QDateTime retryAt;
    };

    [[nodiscard]] QCoro::Task<> initialize();
    [[nodiscard]] QCoro::Task<> upgradeStoredHash(UserAccount& account, QString password);
    [[nodiscard]] bool isWaiting(const QString& name) const;
    // Counts a failed password for `name`; returns when it may be tried again (none: at once).
    std::optional<QDateTime> countFailure(const QString& name);

    std::shared_ptr<UserRepository> m_users;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<AppLogger> m_logger;
    std::shared_ptr<StationJournal> m_journal;
    // By trimmed, lower-case name; in memory only, so a restart forgets it.
    QHash<QString, Attempts> m_attempts;
};

} // namespace corvanta
