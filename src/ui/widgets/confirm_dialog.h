#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace corvanta {

// A yes/no question: the cancel button answers no (rejected), the other yes (accepted).
class ConfirmDialog final : public QDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString& title, const QString& text, const QString& cancelText, const QString& confirmText,
                  QWidget* parent);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QPushButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton* confirmButton() const { return m_confirm; }

private:
    QLabel* m_text;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

} // namespace corvanta
