/*
 * Wraps a settings tab's content, or shows a centred, wrapped refusal in its place when the
 * permission is lacking.
 */
#include "features/settings/presentation/permission_tab.h"

#include "ui/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvanta {

QString PermissionTab::refusalFor(AppPermission permission) {
    // The scale tab names what it guards in its own words.
    const auto label = permission == AppPermission::settingsScale ? QStringLiteral("แก้ไขตั้งค่าเครื่องชั่ง")
                                                                  : permissionLabel(permission);
    return QStringLiteral("คุณไม่มีสิทธิ์ ") + label;
}

PermissionTab::PermissionTab(AppPermission permission, bool allowed, QWidget* content, QWidget* parent)
    : QWidget(parent), m_allowed(allowed) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (allowed) {
        content->setParent(this);
        layout->addWidget(content);
    } else {
        // Ownership of content passes in both branches: it is adopted when allowed and deleted
        // here when not, so the caller must not use it afterwards.
        delete content;
        m_refusal = new QLabel(refusalFor(permission), this);
        m_refusal->setAlignment(Qt::AlignCenter);
        m_refusal->setWordWrap(true);
        AppTheme::setRole(m_refusal, "muted");
        layout->addWidget(m_refusal);
    }
}

// m_refusal exists only in the refused case, so an allowed tab returns an empty string.
QString PermissionTab::refusal() const { return m_refusal ? m_refusal->text() : QString(); }

} // namespace corvanta
