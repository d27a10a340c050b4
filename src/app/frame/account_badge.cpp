/*
 * A tool button that shows the signed-in user's name under an account icon and opens a menu whose
 * two actions are forwarded as request signals. It renders again on every auth change and hides
 * while nobody is signed in.
 */
#include "app/frame/account_badge.h"

#include "features/auth/domain/auth_controller.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"

#include <QMenu>

namespace corvanta {

AccountBadge::AccountBadge(AuthController& auth, QWidget* parent) : QToolButton(parent), m_auth(auth) {
    setObjectName(QStringLiteral("accountBadge"));
    AppTheme::setRole(this, "accountBadge");
    // The icon colours come from the parent's theme at construction, so they keep that tint until
    // the badge is built again.
    const auto colors = AppTheme::of(parent).colors();
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(24, 24));
    setIcon(themedIcon(QStringLiteral("account_circle"), colors.primary, 24));
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    m_changePassword = menu->addAction(themedIcon(QStringLiteral("lock"), colors.onSurface, 18),
                                       QStringLiteral("เปลี่ยนรหัสผ่าน"));
    m_signOut = menu->addAction(themedIcon(QStringLiteral("logout"), colors.onSurface, 18), QStringLiteral("ออกจากระบบ"));
    setMenu(menu);
    connect(m_changePassword, &QAction::triggered, this, &AccountBadge::changePasswordRequested);
    connect(m_signOut, &QAction::triggered, this, &AccountBadge::signOutRequested);
    connect(&m_auth, &ControllerBase::changed, this, &AccountBadge::render);
    render();
}

void AccountBadge::render() {
    const auto& user = m_auth.state().currentUser;
    m_username = user ? user->username : QString();
    // With longestShownName 12, a 15-character name shows its first 11 characters plus the
    // ellipsis, 12 in all; a name of 12 characters or fewer is shown whole.
    const QString shown = m_username.size() > longestShownName ? m_username.left(longestShownName - 1) + QChar(0x2026)
                                                               : m_username;
    setText(shown);
    setToolTip(QStringLiteral("เข้าสู่ระบบเป็น ") + m_username);
    setVisible(user.has_value());
}

} // namespace corvanta
