/*
 * Hosts the whole window, showing either the sign-in screen or the current route's page inside the
 * app shell, as the router's location decides. The router is read from the service container and
 * read again whenever that entry is invalidated, and every location change rebuilds the shown
 * widget from scratch. Settings changes update the window title. When the theme mode changed, they
 * also reapply the theme and rebuild. The message bar is created once and raised above each new
 * page.
 */
#include "app/velmora_app.h"

#include "ui/widgets/message_bar.h"
#include "app/route_pages.h"
#include "app/router.h"
#include "ui/theme/app_theme.h"
#include "app/app_providers.h"
#include "features/settings/settings_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "features/auth/presentation/login_screen.h"
#include "app/frame/app_shell.h"
#include "features/navigation/presentation/permission_gates.h"
#include "features/settings/domain/settings_controller.h"

#include <QLocale>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// Light and dark map straight to their themes; system leaves the switch and takes the theme from
// forSystem.
AppTheme themeFor(AppThemeModePreference mode) {
    switch (mode) {
    case AppThemeModePreference::light: return AppTheme::light();
    case AppThemeModePreference::dark: return AppTheme::dark();
    case AppThemeModePreference::system: break;
    }
    return AppTheme::forSystem();
}

} // namespace

VelmoraApp::VelmoraApp(ServiceContainer& container, QWidget* parent) : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("VelmoraApp"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_messageBar = new MessageBar(this);
    // Shown inside the dark start-up view: the program paints its own background.
    AppTheme::setRole(this, "page");
    // Runs before the router is taken, so with no router yet applySettings only applies the theme
    // and skips its rebuild.
    applySettings();
    connect(&m_container.read(settingsControllerProvider), &ControllerBase::changed, this, &VelmoraApp::applySettings);
    // A new navigation structure after every change of the sign-in state.
    connect(&m_container, &ServiceContainer::invalidated, this, [this](const void* key) {
        if (key == ServiceContainer::keyOf(appRouterProvider)) takeRouter();
    });
    takeRouter();
}

void VelmoraApp::takeRouter() {
    m_router = m_container.readShared(appRouterProvider);
    connect(m_router.get(), &AppRouter::locationChanged, this, &VelmoraApp::rebuild);
    rebuild();
}

void VelmoraApp::rebuild() {
    // The old page may be the sender of what brought us here: it goes once control returns.
    if (m_current) {
        m_current->hide();
        layout()->removeWidget(m_current);
        m_current->deleteLater();
    }
    // Cleared first so screenWidget never hands out a shell that is being deleted; the login
    // branch leaves it null.
    m_shell = nullptr;
    const auto route = AppRouter::routeName(m_router->location());
    if (route == QLatin1String("login")) {
        m_current = new LoginScreen(m_container, this);
    } else {
        auto* page = createRoutePage(m_container, route, m_router, this);
        m_shell = new AppShell(m_container, m_router, page, this);
        connect(m_shell, &AppShell::navigationFailed, this, &VelmoraApp::showMessage);
        m_current = m_shell;
    }
    layout()->addWidget(m_current);
    m_current->show();
    m_messageBar->raise();
}

void VelmoraApp::applySettings() {
    const auto& settings = m_container.read(settingsControllerProvider).state();
    setWindowTitle(settings.applicationName);
    const int mode = static_cast<int>(settings.themeMode);
    // The title is set on every change, but the theme is only reapplied when the mode really
    // changed.
    if (mode == m_themeMode) return;
    m_themeMode = mode;
    themeFor(settings.themeMode).applyTo(this);
    if (m_router) rebuild(); // icons are tinted when made
}

QWidget* VelmoraApp::screenWidget() const {
    if (!m_shell) return m_current;
    auto* page = m_shell->page();
    // A permission gate that is showing its prompt rather than its page yields no screen widget.
    if (auto* gate = qobject_cast<PermissionPage*>(page)) return gate->isShowingPage() ? gate->content() : nullptr;
    return page;
}

void VelmoraApp::showMessage(const QString& text) {
    m_messageBar->showMessage(text);
}

} // namespace corvanta
