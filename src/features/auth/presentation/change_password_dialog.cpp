/*
 * A dialog in which the signed-in account changes its own password. submit checks locally that the
 * current password is filled in and that both new entries agree, then starts change. change hands
 * the pair to AuthController and either shows its refusal or switches the dialog into a done
 * state. m_busy blocks a second submit while a change runs, and m_done blocks any submit after
 * success. run creates the dialog, waits for it to close and schedules its deletion.
 */
#include "features/auth/presentation/change_password_dialog.h"

#include "features/auth/domain/password_rules.h"

#include "core/async/fire_and_forget.h"
#include "features/auth/domain/auth_controller.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/accessible_name.h"
#include "ui/widgets/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// Adds a caption, the masked field and their spacing to `layout`. The caption is made the field's
// buddy so its mnemonic moves focus to the field.
QLineEdit* passwordField(const QString& label, const char* objectName, QWidget* parent, QVBoxLayout* layout) {
    auto* caption = new QLabel(label, parent);
    AppTheme::setRole(caption, "fieldLabel");
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(objectName));
    field->setEchoMode(QLineEdit::Password);
    setAccessibleNameIfSupported(field, label);
    caption->setBuddy(field);
    layout->addWidget(caption);
    layout->addSpacing(4);
    layout->addWidget(field);
    layout->addSpacing(10);
    return field;
}

} // namespace

ChangePasswordDialog::ChangePasswordDialog(AuthController& auth, QWidget* parent) : QDialog(parent), m_auth(auth) {
    setObjectName(QStringLiteral("changePasswordDialog"));
    setWindowTitle(title);
    const auto colors = AppTheme::of(parent).colors();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(iconPixmap(QStringLiteral("lock"), colors.primary, 24));
    auto* heading = new QLabel(title, this);
    AppTheme::setRole(heading, "title");
    header->addWidget(icon);
    header->addWidget(heading, 1);
    layout->addLayout(header);
    layout->addSpacing(4);
    // With no current user, the label shows only its prefix followed by an empty name.
    const auto& user = m_auth.state().currentUser;
    auto* account = new QLabel(QStringLiteral("บัญชี ") + (user ? user->username : QString()), this);
    account->setObjectName(QStringLiteral("changePasswordAccount"));
    AppTheme::setRole(account, "muted");
    layout->addWidget(account);
    layout->addSpacing(16);

    m_fields = new QWidget(this);
    auto* fields = new QVBoxLayout(m_fields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(0);
    m_current = passwordField(QStringLiteral("รหัสผ่านปัจจุบัน"), "currentPasswordField", m_fields, fields);
    // The hint takes its number from minimumPasswordLength, the same constant passwordProblem
    // checks, so the label and that rule cannot drift apart.
    m_new = passwordField(QStringLiteral("รหัสผ่านใหม่ (อย่างน้อย %1 ตัวอักษร)").arg(minimumPasswordLength), "newPasswordField", m_fields, fields);
    m_confirm = passwordField(QStringLiteral("ยืนยันรหัสผ่านใหม่"), "confirmPasswordField", m_fields, fields);
    layout->addWidget(m_fields);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("changePasswordMessage"));
    m_message->setWordWrap(true);
    m_message->hide();
    layout->addWidget(m_message);
    layout->addSpacing(12);

    auto* buttons = new QHBoxLayout;
    m_close = new QPushButton(QStringLiteral("ยกเลิก"), this);
    AppTheme::setVariant(m_close, "outlined");
    m_submit = new QPushButton(title, this);
    AppTheme::setVariant(m_submit, "filled");
    // Enter belongs to the fields (next field, then submit): no button takes it as well.
    m_close->setAutoDefault(false);
    m_submit->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(m_close);
    buttons->addWidget(m_submit);
    layout->addLayout(buttons);

    // Close accepts after success and rejects otherwise, so the dialog's result tells the opener
    // whether the password was changed.
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_done) {
            accept();
        } else {
            reject();
        }
    });
    connect(m_submit, &QPushButton::clicked, this, &ChangePasswordDialog::submit);
    // Enter moves on through the fields and submits from the last one.
    connect(m_current, &QLineEdit::returnPressed, m_new, qOverload<>(&QWidget::setFocus));
    connect(m_new, &QLineEdit::returnPressed, m_confirm, qOverload<>(&QWidget::setFocus));
    connect(m_confirm, &QLineEdit::returnPressed, this, &ChangePasswordDialog::submit);
    setMinimumWidth(400);
    m_current->setFocus();
}

// isVisibleTo(this) reports the message even while the dialog itself is not on screen; it is empty
// only when the label was never shown.
QString ChangePasswordDialog::messageText() const { return m_message->isVisibleTo(this) ? m_message->text() : QString(); }

void ChangePasswordDialog::showMessage(const QString& text, bool refusal) {
    AppTheme::setRole(m_message, refusal ? "error" : "strong");
    m_message->setText(text);
    m_message->show();
}

void ChangePasswordDialog::submit() {
    // Ignores Enter or clicks while a change is awaited, and after success when the fields are
    // hidden.
    if (m_busy || m_done) return;
    if (m_current->text().isEmpty()) {
        showMessage(missingCurrentMessage, true);
        m_current->setFocus();
        return;
    }
    // Only agreement between the two entries is checked here. Length and the common-password list
    // are left to the controller's refusal.
    if (m_new->text() != m_confirm->text()) {
        showMessage(mismatchMessage, true);
        m_confirm->selectAll();
        m_confirm->setFocus();
        return;
    }
    // Returns at once; the awaited change continues from the event loop.
    fireAndForget(change(m_current->text(), m_new->text()));
}

QCoro::Task<> ChangePasswordDialog::change(QString current, QString next) {
    // The dialog can be closed and deleted while the controller is working. The QPointer lets the
    // continuation see that and avoid touching freed members.
    QPointer<ChangePasswordDialog> self(this);
    // Set before the first await so that any submit arriving meanwhile returns early.
    m_busy = true;
    m_submit->setEnabled(false);
    m_submit->setText(QStringLiteral("กำลังบันทึก..."));
    auto changing = m_auth.changeOwnPassword(std::move(current), std::move(next));
    const std::optional<QString> refusal = co_await std::move(changing);
    // After the await, nothing of the dialog is touched unless it still exists.
    if (!self) co_return;
    m_busy = false;
    m_submit->setText(title);
    if (refusal) {
        m_submit->setEnabled(true);
        showMessage(*refusal, true);
        // The field the refusal is about is the one to type again.
        QLineEdit* again = *refusal == AuthController::wrongCurrentPasswordMessage ? m_current : m_new;
        again->selectAll();
        again->setFocus();
        co_return;
    }
    m_done = true;
    // Nothing typed stays behind; only the confirmation and the close button are left.
    for (auto* field : {m_current, m_new, m_confirm}) field->clear();
    m_fields->hide();
    m_submit->hide();
    m_close->setText(QStringLiteral("ปิด"));
    m_close->setFocus();
    showMessage(changedMessage, false);
    // Shrinks the dialog to fit now that the fields and the submit button are hidden.
    adjustSize();
}

QCoro::Task<> ChangePasswordDialog::run(AuthController& auth, QWidget* parent) {
    QPointer<ChangePasswordDialog> dialog = new ChangePasswordDialog(auth, parent);
    (void)co_await openDialog(dialog);
    // deleteLater instead of delete, since the dialog may still be inside its own event handling.
    // The pointer is null if the dialog was already destroyed, for example together with its
    // parent.
    if (dialog) dialog->deleteLater();
}

} // namespace corvanta
