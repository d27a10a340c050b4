#pragma once

#include "features/auth/domain/password_rules.h"
#include "features/auth/domain/user_account.h"
#include "features/users/presentation/user_editor.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace corvanta {

class MessageBar;
class AuthController;
class UserRepository;
class UserListCard;

// The page at "/users". With `userManagement` it lists every account and edits names, passwords
// and permissions; anyone else sees only their own profile panel.
class UsersScreen final : public QWidget {
    Q_OBJECT
public:
    static inline const QString shortPasswordMessage = corvanta::shortPasswordMessage;
    static inline const QString duplicateNameMessage = QStringLiteral("ชื่อผู้ใช้นี้มีอยู่แล้ว");
    static inline const QString savedMessage = QStringLiteral("บันทึกข้อมูลผู้ใช้แล้ว");
    static inline const QString adminDeleteMessage = QStringLiteral("ไม่สามารถลบบัญชี admin ได้");
    static inline const QString lastUserManagerMessage =
        QStringLiteral("ต้องมีบัญชีที่จัดการผู้ใช้ได้อย่างน้อยหนึ่งบัญชี");
    static inline const QString deletedMessage = QStringLiteral("ลบผู้ใช้แล้ว");
    static constexpr int sideBySideWidth = 900;

    enum class Face { profile, loading, loadFailed, accounts };

    // The profile panel of an account without user management; the frame makes it, since it also
    // serves elsewhere and signing out navigates.
    using ProfilePanel = std::function<QWidget*(const UserAccount& account, QWidget* parent)>;

    UsersScreen(AuthController& auth, UserRepository& accounts, ProfilePanel profilePanel, QWidget* parent = nullptr);

    [[nodiscard]] Face face() const { return m_face; }
    [[nodiscard]] const QList<UserAccount>& users() const { return m_users; }
    [[nodiscard]] const std::optional<QString>& selectedUsername() const { return m_selectedUsername; }
    // Each only while its face is shown.
    [[nodiscard]] QWidget* profile() const { return m_profile; }
    [[nodiscard]] UserListCard* listCard() const { return m_list; }
    [[nodiscard]] UserEditor* editor() const { return m_editor; }
    [[nodiscard]] QToolButton* signOutButton() const { return m_signOut; }
    [[nodiscard]] QString loadErrorText() const;
    // The message bar's text while it is shown; empty otherwise.
    [[nodiscard]] QString messageText() const;
    // True while the list card and the editor sit side by side.
    [[nodiscard]] bool isSideBySide() const;

Q_SIGNALS:
    // Sign out and go to the sign-in screen (the navigation belongs to the frame).
    void signOutRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> load();
    // Takes the stored list again before a save or delete; false, with a message, when unreadable.
    QCoro::Task<bool> reloadBeforeWriting();
    // Replaces the stored list; false, with a message, when the write fails.
    QCoro::Task<bool> store(QList<UserAccount> next);
    [[nodiscard]] QCoro::Task<> save(UserAccount record, std::optional<QString> originalUsername,
                                     std::optional<QString> newPassword);
    void askToRemove();
    QCoro::Task<> remove(UserAccount account);
    void submit(const UserEditor::Edit& edit);
    void select(std::optional<QString> username);
    void render();
    void buildFace(Face face);
    void renderAccounts();
    void dropEditor();
    void showMessage(const QString& text);

    AuthController& m_auth;
    UserRepository& m_accounts;
    ProfilePanel m_profilePanel;
    QList<UserAccount> m_users;
    std::optional<QString> m_selectedUsername;
    bool m_loading = true;
    std::optional<QString> m_loadError;
    // One save or delete at a time: each builds its list from the one before.
    bool m_writing = false;

    std::optional<Face> m_builtFace;
    Face m_face = Face::loading;
    QVBoxLayout* m_layout;
    QWidget* m_body = nullptr;
    QWidget* m_profile = nullptr;
    UserListCard* m_list = nullptr;
    UserEditor* m_editor = nullptr;
    std::optional<QString> m_editorAccount; // the edited account's name; none: a new account
    QBoxLayout* m_columns = nullptr;
    QToolButton* m_signOut = nullptr;
    QLabel* m_loadErrorLabel = nullptr;
    MessageBar* m_messageBar;
};

} // namespace corvanta
