#pragma once

#include <QToolButton>

class QAction;

namespace corvanta {

class AuthController;

// Who is signed in, at the foot of the rail and the end of the bottom bar on every page. Its menu
// changes the account's own password or signs out.
class AccountBadge final : public QToolButton {
    Q_OBJECT
public:
    // Longer names are shortened with "…" (the whole name is in the tooltip).
    static constexpr int longestShownName = 12;

    explicit AccountBadge(AuthController& auth, QWidget* parent = nullptr);

    // The signed-in account's name in full; empty when nobody is signed in.
    [[nodiscard]] QString username() const { return m_username; }
    [[nodiscard]] QAction* changePasswordAction() const { return m_changePassword; }
    [[nodiscard]] QAction* signOutAction() const { return m_signOut; }

Q_SIGNALS:
    void changePasswordRequested();
    void signOutRequested();

private:
    void render();

    AuthController& m_auth;
    QString m_username;
    QAction* m_changePassword;
    QAction* m_signOut;
};

} // namespace corvanta
