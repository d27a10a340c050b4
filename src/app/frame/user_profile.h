#pragma once

#include "features/auth/domain/user_account.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace corvanta {

// The signed-in account's card: name, number of permissions, and the buttons to change its own
// password and to sign out.
class UserProfile final : public QWidget {
    Q_OBJECT
public:
    explicit UserProfile(const UserAccount& account, QWidget* parent = nullptr);

    [[nodiscard]] QString nameText() const;
    [[nodiscard]] QString permissionCountText() const;
    [[nodiscard]] QPushButton* signOutButton() const { return m_signOut; }
    [[nodiscard]] QPushButton* changePasswordButton() const { return m_changePassword; }

Q_SIGNALS:
    void signOutRequested();
    void changePasswordRequested();

private:
    QLabel* m_name;
    QLabel* m_count;
    QPushButton* m_signOut;
    QPushButton* m_changePassword;
};

} // namespace corvanta
