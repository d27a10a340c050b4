#include "ui/widgets/message_bar.h"

namespace corvanta {

MessageBar::MessageBar(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("messageBar"));
    setWordWrap(true);
    setContentsMargins(16, 12, 16, 12);
    setStyleSheet(QStringLiteral("#messageBar { background: #323A46; color: #F4F7FB; border-radius: 8px; }"));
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
