#pragma once

#include <QCoroTask>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvanta {

class AuthController;

// The signed-in operator sets a new password for their own account: the current one, the new one
// twice. Refusals stay in the dialog so nothing typed has to be typed again but the wrong field;
// once the new password is stored the dialog says so and offers only to close.
class ChangePasswordDialog final : public QDialog {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("เปลี่ยนรหัสผ่าน");
    static inline const QString missingCurrentMessage = QStringLiteral("กรุณาใส่รหัสผ่านปัจจุบัน");
    static inline const QString mismatchMessage = QStringLiteral("รหัสผ่านใหม่ทั้งสองช่องไม่ตรงกัน");
    static inline const QString changedMessage =
        QStringLiteral("เปลี่ยนรหัสผ่านแล้ว ครั้งต่อไปให้เข้าสู่ระบบด้วยรหัสผ่านใหม่");

    ChangePasswordDialog(AuthController& auth, QWidget* parent);

    [[nodiscard]] QLineEdit* currentField() const { return m_current; }
    [[nodiscard]] QLineEdit* newField() const { return m_new; }
    [[nodiscard]] QLineEdit* confirmField() const { return m_confirm; }
    [[nodiscard]] QPushButton* submitButton() const { return m_submit; }
    [[nodiscard]] QPushButton* closeButton() const { return m_close; }
    // The refusal or the confirmation shown under the fields; empty when none.
    [[nodiscard]] QString messageText() const;
    [[nodiscard]] bool isDone() const { return m_done; }
    [[nodiscard]] bool isBusy() const { return m_busy; }

    // Opens the dialog over `parent` and returns once it is closed.
    [[nodiscard]] static QCoro::Task<> run(AuthController& auth, QWidget* parent);

private:
    void submit();
    [[nodiscard]] QCoro::Task<> change(QString current, QString next);
    void showMessage(const QString& text, bool refusal);

    AuthController& m_auth;
    QWidget* m_fields;
    QLineEdit* m_current;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
    QLabel* m_message;
    QPushButton* m_close;
    QPushButton* m_submit;
    bool m_busy = false;
    bool m_done = false;
};

} // namespace corvanta
