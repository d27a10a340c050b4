#pragma once

#include "features/auth/domain/app_permission.h"

#include <QWidget>

#include <functional>

class QStackedWidget;
class QTabBar;

namespace corvanta {

class ServiceContainer;
class PermissionTab;

// The settings frame: title, subtitle, a scrollable bar of five tabs and the selected tab's page,
// each gated by its own permission.
class SettingsScreen final : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        QString text;
        QString icon;
        AppPermission permission;
    };
    [[nodiscard]] static const std::vector<Tab>& tabs();

    // Makes a tab's page; until a page exists the tab shows its title.
    using PageFactory = std::function<QWidget*(ServiceContainer&, int tabIndex)>;

    explicit SettingsScreen(ServiceContainer& container, PageFactory pages = {}, QWidget* parent = nullptr);

    [[nodiscard]] QTabBar* tabBar() const { return m_tabBar; }
    [[nodiscard]] int currentTab() const;
    [[nodiscard]] PermissionTab* tabContent(int index) const;

private:
    void render();

    ServiceContainer& m_container;
    PageFactory m_pages;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_stack = nullptr;
};

} // namespace corvanta
