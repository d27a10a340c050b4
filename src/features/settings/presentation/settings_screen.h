#pragma once

#include "features/settings/domain/settings_page.h"

#include <QWidget>

#include <functional>
#include <vector>

class QStackedWidget;
class QTabBar;

namespace corvanta {

class AuthController;
class PermissionTab;

// The settings frame: title, subtitle, a scrollable bar of the registered pages' tabs and the
// selected tab's page, each gated by its own permission. It knows no page itself.
class SettingsScreen final : public QWidget {
    Q_OBJECT
public:
    SettingsScreen(AuthController& auth, std::vector<SettingsPage> pages, QWidget* parent = nullptr);

    [[nodiscard]] const std::vector<SettingsPage>& pages() const { return m_pages; }

    [[nodiscard]] QTabBar* tabBar() const { return m_tabBar; }
    [[nodiscard]] int currentTab() const;
    [[nodiscard]] PermissionTab* tabContent(int index) const;

private:
    void render();

    AuthController& m_auth;
    std::vector<SettingsPage> m_pages;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_stack = nullptr;
};

} // namespace corvanta
