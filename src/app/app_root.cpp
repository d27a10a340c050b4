/*
 * Builds the application root: it applies the window title and theme from the settings, keeps a
 * router made from the current sign-in state, and on each location change swaps the displayed
 * widget for either the sign-in page or a shell framing the route's page. Each new shell gets
 * account badges, optional recording badges and, once only, an optional scan catcher.
 */
#include "app/app_root.h"

#include "ui/widgets/message_bar.h"
#include "app/router.h"
#include "ui/theme/app_theme.h"
#include "core/container/route_leave_hooks.h"
#include "features/auth/domain/auth_controller.h"
#include "app/frame/account_badge.h"
#include "app/frame/app_shell.h"
#include "features/auth/presentation/change_password_dialog.h"
#include "app/frame/permission_gates.h"
#include "features/settings/domain/settings_controller.h"

#include "core/async/fire_and_forget.h"

#include <QAbstractButton>
#include <QLocale>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// System, and any value the switch does not name, falls through to the system theme.
AppTheme themeFor(AppThemeModePreference mode) {
    switch (mode) {
    case AppThemeModePreference::light: return AppTheme::light();
    case AppThemeModePreference::dark: return AppTheme::dark();
    case AppThemeModePreference::system: break;
    }
    return AppTheme::forSystem();
}

} // namespace

AppRoot::AppRoot(Services services, QWidget* parent) : QWidget(parent), m_services(std::move(services)) {
    setObjectName(QStringLiteral("AppRoot"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_messageBar = new MessageBar(this);
    // Shown inside the dark start-up view: the program paints its own background.
    AppTheme::setRole(this, "page");
    // Runs before takeRouter, so m_router is still null and applySettings sets the theme without
    // rebuilding a page.
    applySettings();
    connect(&m_services.settings, &ControllerBase::changed, this, &AppRoot::applySettings);
    // A new navigation structure after every change of the sign-in state, starting again at "/".
    connect(&m_services.auth, &ControllerBase::changed, this, &AppRoot::takeRouter);
    takeRouter();
}

void AppRoot::takeRouter() {
    // Each change of the sign-in state gets a fresh router, and the page is rebuilt at once rather
    // than waiting for a location signal.
    m_router = std::make_shared<AppRouter>(m_services.auth.state());
    connect(m_router.get(), &AppRouter::locationChanged, this, &AppRoot::rebuild);
    rebuild();
}

void AppRoot::rebuild() {
    // The old page may be the sender of what brought us here: it goes once control returns.
    if (m_current) {
        m_current->hide();
        layout()->removeWidget(m_current);
        m_current->deleteLater();
    }
    // Cleared before the new page is built, so accountBadge and the scan catcher's back callback
    // never reach a stale shell while the sign-in page is shown.
    m_shell = nullptr;
    m_railAccount = nullptr;
    m_barAccount = nullptr;
    const auto route = AppRouter::routeName(m_router->location());
    if (route == QLatin1String("login")) {
        m_current = m_services.loginPage(this);
    } else {
        auto* page = m_services.routePage(route, m_router, this);
        // The shell reparents the page to itself and navigates through the shared leave hooks.
        m_shell = new AppShell(m_services.leaveHooks, m_router, page, this);
        connect(m_shell, &AppShell::navigationFailed, this, &AppRoot::showMessage);
        if (m_services.recordingBadge) {
            auto* rail = m_services.recordingBadge(m_shell);
            auto* bar = m_services.recordingBadge(m_shell);
            m_shell->addStatus(rail, bar);
            // Only badges that are buttons become clickable; a click goes to "/" through the
            // shell's goTo, so the leave hooks still run.
            for (auto* badge : {rail, bar}) {
                auto* button = qobject_cast<QAbstractButton*>(badge);
                if (!button) continue;
                connect(button, &QAbstractButton::clicked, m_shell, [shell = m_shell] {
                    fireAndForget(shell->goTo(QStringLiteral("/")));
                });
            }
        }
        addAccountBadges();
        catchScans();
        m_current = m_shell;
    }
    layout()->addWidget(m_current);
    m_current->show();
    m_messageBar->raise();
}

void AppRoot::addAccountBadges() {
    m_railAccount = new AccountBadge(m_services.auth, m_shell);
    m_barAccount = new AccountBadge(m_services.auth, m_shell);
    m_shell->addStatus(m_railAccount, m_barAccount);
    for (auto* badge : {m_railAccount, m_barAccount}) {
        connect(badge, &AccountBadge::changePasswordRequested, this,
                [this] { fireAndForget(ChangePasswordDialog::run(m_services.auth, this)); });
        // The new sign-in state makes a new navigation, which leads to the sign-in screen.
        connect(badge, &AccountBadge::signOutRequested, this, [this] { m_services.auth.signOut(); });
    }
}

void AppRoot::catchScans() {
    // Made at most once per root: later rebuilds keep the first catcher, whose callbacks read the
    // current router and shell through this.
    if (m_scanCatcher || !m_services.scanCatcher) return;
    m_scanCatcher = m_services.scanCatcher(
        this, [this] { return m_router && AppRouter::routeName(m_router->location()) != QLatin1String("record"); },
        [this] {
            if (m_shell) fireAndForget(m_shell->goTo(QStringLiteral("/")));
        });
    if (m_scanCatcher) m_scanCatcher->setParent(this);
}

void AppRoot::applySettings() {
    const auto& settings = m_services.settings.state();
    setWindowTitle(settings.applicationName);
    // The title is set on every change, the theme only when the mode differs from the last one
    // applied; -1 marks that none has been applied yet.
    const int mode = static_cast<int>(settings.themeMode);
    if (mode == m_themeMode) return;
    m_themeMode = mode;
    themeFor(settings.themeMode).applyTo(this);
    if (m_router) rebuild(); // icons are tinted when made
}

AccountBadge* AppRoot::accountBadge() const {
    if (!m_shell) return nullptr;
    // Follows the shell's current layout: the rail's badge at 960 px and wider, otherwise the
    // bottom bar's.
    return m_shell->showsRail() ? m_railAccount : m_barAccount;
}

QWidget* AppRoot::screenWidget() const {
    if (!m_shell) return m_current;
    auto* page = m_shell->page();
    // A gated page counts as its content only while access is granted; behind the refusal there is
    // no screen.
    if (auto* gate = qobject_cast<PermissionPage*>(page)) return gate->isShowingPage() ? gate->content() : nullptr;
    return page;
}

void AppRoot::showMessage(const QString& text) {
    m_messageBar->showMessage(text);
}

} // namespace corvanta
