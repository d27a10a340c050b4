/*
 * Shows a plain-text toast at the bottom centre of its parent for durationMs, then hides it. An
 * event filter on the parent repositions it on resize while it is visible.
 */
#include "ui/widgets/message_bar.h"

#include "ui/theme/app_theme.h"

#include <QEvent>

#include <algorithm>

namespace corvanta {

MessageBar::MessageBar(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("messageBar"));
    setWordWrap(true);
    // Messages carry outside words (server errors, file names): never read as markup.
    setTextFormat(Qt::PlainText);
    setContentsMargins(16, 12, 16, 12);
    AppTheme::setRole(this, "messageBar");
    hide();
    m_timer.setSingleShot(true);
    // The timer is single-shot and restarted per message, so each new message gets a full four
    // seconds.
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    if (parent) parent->installEventFilter(this);
}

void MessageBar::showMessage(const QString& text) {
    setText(text);
    show();
    place();
    m_timer.start(durationMs);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    // Only repositions while visible; showMessage places it itself.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QLabel::eventFilter(watched, event);
}

void MessageBar::place() {
    auto* host = parentWidget();
    if (!host) return;
    // The width is the parent's width minus 32, capped at 560 and at least 120, so a 400 px parent
    // gives 368.
    setFixedWidth(std::max(std::min(560, host->width() - 32), 120));
    adjustSize();
    // 16 px above the bottom edge; raise keeps it over siblings.
    move((host->width() - width()) / 2, host->height() - height() - 16);
    raise();
}

} // namespace corvanta
