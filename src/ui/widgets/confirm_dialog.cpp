/*
 * Lays out a yes/no dialog: a title heading, wrapping body text, and cancel and confirm buttons
 * pushed to the right by a stretch. Cancel rejects and confirm accepts. The buttons and text label
 * are kept as members so the header's accessors can hand them out.
 */
#include "ui/widgets/confirm_dialog.h"

#include "ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvanta {

ConfirmDialog::ConfirmDialog(const QString& title, const QString& text, const QString& cancelText,
                             const QString& confirmText, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    // The title is shown twice, as the window title and as a themed heading inside the dialog.
    auto* heading = new QLabel(title, this);
    AppTheme::setRole(heading, "title");
    m_text = new QLabel(text, this);
    m_text->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    m_cancel = new QPushButton(cancelText, this);
    AppTheme::setVariant(m_cancel, "outlined");
    m_confirm = new QPushButton(confirmText, this);
    AppTheme::setVariant(m_confirm, "filled");
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addWidget(heading);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    // A minimum width stops the word-wrapped text from folding into a narrow, tall box.
    setMinimumWidth(360);
}

QString ConfirmDialog::text() const { return m_text->text(); }

} // namespace corvanta
