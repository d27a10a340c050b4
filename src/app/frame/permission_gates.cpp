/*
 * Wraps a page and a refusal label in one layout and shows one of them, depending on whether the
 * current auth state holds the permission; it checks again on every auth change.
 */
#include "app/frame/permission_gates.h"

#include "ui/theme/app_theme.h"
#include "features/auth/domain/auth_controller.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvanta {

namespace {

QLabel* centredText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    AppTheme::setRole(label, "muted");
    return label;
}

} // namespace

PermissionPage::PermissionPage(AuthController& auth, AppPermission permission, QWidget* page, QWidget* parent)
    : QWidget(parent), m_auth(auth), m_permission(permission), m_page(page),
      m_refusal(centredText(refusalText, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The gate takes ownership of the page.
    m_page->setParent(this);
    layout->addWidget(m_page);
    layout->addWidget(m_refusal);
    connect(&m_auth, &ControllerBase::changed, this, &PermissionPage::render);
    render();
}

// isHidden reflects the setVisible call made in render even while the gate itself is not on
// screen, which isVisible would not.
bool PermissionPage::isShowingPage() const { return !m_page->isHidden(); }

void PermissionPage::render() {
    const bool allowed = m_auth.state().has(m_permission);
    m_page->setVisible(allowed);
    m_refusal->setVisible(!allowed);
}

} // namespace corvanta
