/*
 * Builds a fixed-width card for one account, centred in its area: an icon, the username, a
 * permission count and two stacked buttons whose clicks are sent on as request signals. The
 * account is read only at construction, so the labels do not follow later changes to it.
 */
#include "app/frame/user_profile.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvanta {

UserProfile::UserProfile(const UserAccount& account, QWidget* parent) : QWidget(parent) {
    // The icon tints are fixed here from the parent's theme.
    const auto colors = AppTheme::of(parent).colors();
    auto* outer = new QVBoxLayout(this);
    auto* card = new QFrame(this);
    AppTheme::setRole(card, "card");
    card->setFixedWidth(360);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);

    auto* icon = new QLabel(card);
    icon->setPixmap(iconPixmap(QStringLiteral("account_circle"), colors.primary, 64));
    icon->setAlignment(Qt::AlignCenter);
    m_name = new QLabel(account.username, card);
    AppTheme::setRole(m_name, "headline");
    m_name->setAlignment(Qt::AlignCenter);
    // The count is the size of the permissions collection; three permissions show "3" followed by
    // the Thai suffix.
    m_count = new QLabel(QString::number(account.permissions.size()) + QStringLiteral(" สิทธิ์การใช้งาน"), card);
    AppTheme::setRole(m_count, "muted");
    m_count->setAlignment(Qt::AlignCenter);
    m_signOut = new QPushButton(themedIcon(QStringLiteral("logout"), colors.primary, 18),
                                QStringLiteral("ออกจากระบบ"), card);
    AppTheme::setVariant(m_signOut, "outlined");
    m_signOut->setCursor(Qt::PointingHandCursor);
    // Each button's clicked signal is connected straight to a signal, so clicks are sent on with
    // no further handling.
    connect(m_signOut, &QPushButton::clicked, this, &UserProfile::signOutRequested);
    m_changePassword = new QPushButton(themedIcon(QStringLiteral("lock"), colors.onPrimaryContainer, 18),
                                       QStringLiteral("เปลี่ยนรหัสผ่าน"), card);
    AppTheme::setVariant(m_changePassword, "tonal");
    m_changePassword->setCursor(Qt::PointingHandCursor);
    connect(m_changePassword, &QPushButton::clicked, this, &UserProfile::changePasswordRequested);

    layout->addWidget(icon);
    layout->addWidget(m_name);
    layout->addWidget(m_count);
    layout->addSpacing(8);
    // One above the other: side by side, the Thai labels do not fit the card.
    for (auto* button : {m_changePassword, m_signOut}) {
        button->setMinimumWidth(200);
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    // The stretches above and below centre the card vertically.
    outer->addStretch();
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();
}

// Both accessors return the label text as it was set at construction.
QString UserProfile::nameText() const { return m_name->text(); }
QString UserProfile::permissionCountText() const { return m_count->text(); }

} // namespace corvanta
