#pragma once

#include "core/async/clock.h"

#include <QCoroTask>
#include <QTimer>
#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace corvanta {

class AuthController;
class ProgressSpinner;
class UserRepository;

// The sign-in page: a progress indicator until the account store is ready, then a centred card
// with the name and password fields. Renders from the sign-in state; field contents belong to
// the fields.
class LoginScreen final : public QWidget {
    Q_OBJECT
public:
    LoginScreen(AuthController& auth, UserRepository& users, Clock& clock, QWidget* parent = nullptr);

    // What the operator sees.
    [[nodiscard]] bool isShowingProgress() const;
    [[nodiscard]] QWidget* card() const { return m_card; }
    [[nodiscard]] QLineEdit* usernameField() const { return m_username; }
    [[nodiscard]] QLineEdit* passwordField() const { return m_password; }
    [[nodiscard]] QAction* passwordVisibilityAction() const { return m_visibility; }
    [[nodiscard]] QPushButton* signInButton() const { return m_signIn; }
    // The error under the password field; empty when none is shown.
    [[nodiscard]] QString errorText() const;
    // The count-down after repeated failed sign-ins; empty when none is shown.
    [[nodiscard]] QString countdownText() const;
    // Where the generated initial password is, while that file exists; empty otherwise.
    [[nodiscard]] QString passwordNoticeText() const;
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] bool obscuresPassword() const { return m_obscurePassword; }

    // Signs in with the two fields' texts unless a sign-in is running.
    void submit();

protected:
    bool event(QEvent* event) override;

private:
    QWidget* buildProgressFace();
    QWidget* buildCard();
    void render();
    void updateCountdown();
    void setBusy(bool busy);
    void togglePasswordVisibility();
    void refreshIcons();
    [[nodiscard]] QCoro::Task<> signIn();
    [[nodiscard]] QCoro::Task<> checkPasswordNotice();

    AuthController& m_auth;
    UserRepository& m_users;
    Clock& m_clock;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_progressFace = nullptr;
    QWidget* m_readyFace = nullptr;
    QWidget* m_card = nullptr;
    QLabel* m_icon = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QAction* m_usernameIcon = nullptr;
    QAction* m_passwordIcon = nullptr;
    QAction* m_visibility = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_countdown = nullptr;
    std::unique_ptr<Clock::Timer> m_countdownTick;
    QPushButton* m_signIn = nullptr;
    QWidget* m_noticeBox = nullptr;
    QFrame* m_notice = nullptr;
    QLabel* m_noticeIcon = nullptr;
    QLabel* m_noticePath = nullptr;
    QTimer m_busyAnimation;
    int m_busyAngle = 0;
    bool m_busy = false;
    bool m_obscurePassword = true;
    bool m_wasReady = false;
};

} // namespace corvanta
