/*
 * Lays out the settings screen: a headline, a subtitle, a tab bar built once from the registered
 * pages, and a stack holding one PermissionTab per page. Tab index i and stack index i always name
 * the same page, because both are filled in page order and the bar's currentChanged drives the
 * stack. Whenever the auth controller changes, render discards every page and builds them all
 * again under the new permissions.
 */
#include "features/settings/presentation/settings_screen.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "features/auth/domain/auth_controller.h"
#include "features/settings/presentation/permission_tab.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// Stands in for a page that has no create function or whose create returns none. It is also made
// in the refused case, where PermissionTab deletes it.
QWidget* titledPlaceholder(const QString& title) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(title, page);
    AppTheme::setRole(label, "title");
    layout->addWidget(label);
    layout->addStretch();
    return page;
}

} // namespace

SettingsScreen::SettingsScreen(AuthController& auth, std::vector<SettingsPage> pages, QWidget* parent)
    : QWidget(parent), m_auth(auth), m_pages(std::move(pages)) {
    // Colours are read once, from the parent's theme, for the tab style and the icons.
    const auto colors = AppTheme::of(parent).colors();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 0);
    layout->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Settings"), this);
    AppTheme::setRole(title, "headline");
    auto* subtitle = new QLabel(QStringLiteral("ตั้งค่าการทำงานของสถานีแพ็กและตรวจสอบภาพจากกล้อง"), this);
    AppTheme::setRole(subtitle, "muted");
    subtitle->setWordWrap(true);
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("settingsTabs"));
    m_tabBar->setUsesScrollButtons(true);
    m_tabBar->setExpanding(false);
    m_tabBar->setDrawBase(false);
    // Flat tabs with a primary underline under the selected one.
    m_tabBar->setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; border: none;"
                                           " border-bottom: 2px solid transparent; padding: 10px 16px;"
                                           " color: %1; }"
                                           "QTabBar::tab:selected { color: %2; border-bottom-color: %2;"
                                           " font-weight: 600; }"
                                           "QTabBar::tab:hover:!selected { color: %3; }")
                                .arg(colors.mutedText.name(), colors.primary.name(), colors.onSurface.name()));
    for (const auto& tab : m_pages) m_tabBar->addTab(themedIcon(tab.icon, colors.primary, 18), tab.text);
    m_stack = new QStackedWidget(this);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addSpacing(8);
    layout->addWidget(m_tabBar);
    layout->addWidget(m_stack, 1);
    connect(m_tabBar, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    connect(&m_auth, &ControllerBase::changed, this, &SettingsScreen::render);
    render();
}

int SettingsScreen::currentTab() const { return m_tabBar->currentIndex(); }

PermissionTab* SettingsScreen::tabContent(int index) const {
    return qobject_cast<PermissionTab*>(m_stack->widget(index));
}

void SettingsScreen::render() {
    const auto auth = m_auth.state();
    // currentIndex is -1 when the bar has no tabs; clamping it to 0 keeps the index usable.
    const int current = std::max(0, m_tabBar->currentIndex());
    // Old pages leave the stack at once but are deleted only when control returns to the event
    // loop.
    while (m_stack->count() > 0) {
        auto* old = m_stack->widget(0);
        m_stack->removeWidget(old);
        old->deleteLater();
    }
    const auto& all = m_pages;
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        const bool allowed = auth.has(all[i].permission);
        QWidget* content = nullptr;
        // create is called for allowed pages only and receives this screen. Every render makes
        // fresh pages, so their unsaved widget state is lost on each auth change.
        if (allowed && all[i].create) content = all[i].create(this);
        if (!content) content = titledPlaceholder(all[i].text);
        m_stack->addWidget(new PermissionTab(all[i].permission, allowed, content));
    }
    // Restores the selection that was current before the rebuild.
    m_stack->setCurrentIndex(current);
}

} // namespace corvanta
