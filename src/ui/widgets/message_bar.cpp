#include "ui/widgets/message_bar.h"

#include "ui/theme/app_theme.h"

namespace corvanta {

MessageBar::MessageBar(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("messageBar"));
    setWordWrap(true);
    setContentsMargins(16, 12, 16, 12);
    AppTheme::setRole(this, "messageBar");
    hide();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
}

void MessageBar::showMessage(const QString& text) {
    setText(text);
    show();
    raise();
    m_timer.start(durationMs);
}

} // namespace corvanta
