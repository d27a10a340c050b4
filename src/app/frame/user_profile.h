#pragma once

#include "features/auth/domain/user_account.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace corvanta {

// The signed-in account's card: name, number of permissions and the sign-out button.
class UserProfile final : public QWidget {
    Q_OBJECT
public:
    explicit UserProfile(const UserAccount& account, QWidget* parent = nullptr);

    [[nodiscard]] QString nameText() const;
    [[nodiscard]] QString permissionCountText() const;
    [[nodiscard]] QPushButton* signOutButton() const { return m_signOut; }

Q_SIGNALS:
    void signOutRequested();

private:
    QLabel* m_name;
    QLabel* m_count;
    QPushButton* m_signOut;
};

} // namespace corvanta
