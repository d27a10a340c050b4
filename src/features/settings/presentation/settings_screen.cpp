#include "features/settings/presentation/settings_screen.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "features/auth/auth_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "features/record/record_providers.h"
#include "features/settings/presentation/compression_settings_tab.h"
#include "features/settings/presentation/permission_tab.h"
#include "features/settings/presentation/general_settings_tab.h"
#include "features/settings/presentation/scale_settings_tab.h"
#include "features/settings/presentation/video_auto_delete_settings_tab.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace corvanta {

namespace {

QWidget* titledPlaceholder(const QString& title) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(title, page);
    AppTheme::setRole(label, "title");
    layout->addWidget(label);
    layout->addStretch();
    return page;
}

QWidget* builtInPage(ServiceContainer& container, int tabIndex, QWidget* parent) {
    switch (tabIndex) {
    case 0: return new GeneralSettingsTab(container);
    // The record feature makes the camera page: it shows that feature's live preview.
    case 1: return container.read(cameraSettingsPageProvider).create(container, parent);
    case 2: return new ScaleSettingsTab(container);
    case 3: return new CompressionSettingsTab(container);
    case 4: return new VideoAutoDeleteSettingsTab(container);
    default: return nullptr;
    }
}

} // namespace

const std::vector<SettingsScreen::Tab>& SettingsScreen::tabs() {
    static const std::vector<Tab> all{
        {QStringLiteral("ทั่วไป"), QStringLiteral("tune"), AppPermission::settingsGeneral},
        {QStringLiteral("กล้องและการบันทึก"), QStringLiteral("videocam"), AppPermission::settingsCamera},
        {QStringLiteral("เครื่องชั่ง"), QStringLiteral("scale"), AppPermission::settingsScale},
        {QStringLiteral("บีบอัดวิดีโอ"), QStringLiteral("compress"), AppPermission::settingsCompression},
        {QStringLiteral("ลบวิดีโอ"), QStringLiteral("auto_delete"), AppPermission::settingsAutoDelete},
    };
    return all;
}

SettingsScreen::SettingsScreen(ServiceContainer& container, PageFactory pages, QWidget* parent)
    : QWidget(parent), m_container(container), m_pages(std::move(pages)) {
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
    for (const auto& tab : tabs()) m_tabBar->addTab(themedIcon(tab.icon, colors.primary, 18), tab.text);
    m_stack = new QStackedWidget(this);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addSpacing(8);
    layout->addWidget(m_tabBar);
    layout->addWidget(m_stack, 1);
    connect(m_tabBar, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    connect(&m_container.read(authControllerProvider), &ControllerBase::changed, this, &SettingsScreen::render);
    render();
}

int SettingsScreen::currentTab() const { return m_tabBar->currentIndex(); }

PermissionTab* SettingsScreen::tabContent(int index) const {
    return qobject_cast<PermissionTab*>(m_stack->widget(index));
}

void SettingsScreen::render() {
    const auto auth = m_container.read(authControllerProvider).state();
    const int current = std::max(0, m_tabBar->currentIndex());
    while (m_stack->count() > 0) {
        auto* old = m_stack->widget(0);
        m_stack->removeWidget(old);
        old->deleteLater();
    }
    const auto& all = tabs();
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        const bool allowed = auth.has(all[i].permission);
        QWidget* content = nullptr;
        if (allowed) content = m_pages ? m_pages(m_container, i) : builtInPage(m_container, i, this);
        if (!content) content = titledPlaceholder(all[i].text);
        m_stack->addWidget(new PermissionTab(all[i].permission, allowed, content));
    }
    m_stack->setCurrentIndex(current);
}

} // namespace corvanta
