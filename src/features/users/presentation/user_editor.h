#pragma once

#include "features/auth/domain/user_account.h"

#include <QFrame>

#include <optional>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace corvanta {

// The editor of one account, or of a new one. Made anew for every selection, so whatever was
// typed and ticked and not saved is dropped when another account is chosen.
class UserEditor final : public QFrame {
    Q_OBJECT
public:
    struct Edit {
        QString username; // as typed
        QString password; // as typed; empty keeps an existing account's password
        AppPermissionSet permissions;
    };

    // `account` none: a new account.
    explicit UserEditor(std::optional<UserAccount> account, QWidget* parent = nullptr);

    // The edited account's name, or "new".
    [[nodiscard]] QString identity() const;
    [[nodiscard]] bool isNew() const { return !m_account.has_value(); }
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString passwordLabelText() const;
    [[nodiscard]] QLineEdit* nameField() const { return m_name; }
    [[nodiscard]] QLineEdit* passwordField() const { return m_password; }
    [[nodiscard]] QCheckBox* permissionBox(AppPermission permission) const;
    [[nodiscard]] QTableWidget* permissionTable() const { return m_table; }
    [[nodiscard]] QPushButton* saveButton() const { return m_save; }
    // None for a new account.
    [[nodiscard]] QPushButton* deleteButton() const { return m_delete; }
    [[nodiscard]] const AppPermissionSet& permissions() const { return m_permissions; }

Q_SIGNALS:
    void submitRequested(const corvanta::UserEditor::Edit& edit);
    void deleteRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<UserAccount> m_account;
    AppPermissionSet m_permissions;
    QLabel* m_title;
    QLabel* m_passwordLabel;
    QLineEdit* m_name;
    QLineEdit* m_password;
    QBoxLayout* m_fields;
    QTableWidget* m_table;
    std::vector<QCheckBox*> m_boxes;
    QPushButton* m_save;
    QPushButton* m_delete = nullptr;
};

} // namespace corvanta
