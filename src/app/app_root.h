#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace corvanta {

class AccountBadge;
class AppRouter;
class AppShell;
class AuthController;
class MessageBar;
class RouteLeaveHooks;
class SettingsController;

// The application root: window title and theme from the settings, and the page of the current
// location — the sign-in screen alone, or a framed page.
class AppRoot final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        SettingsController& settings;
        AuthController& auth;
        std::shared_ptr<RouteLeaveHooks> leaveHooks;
        // The sign-in screen.
        std::function<QWidget*(QWidget* parent)> loginPage;
        // The page of a framed route, gated as the route asks.
        std::function<QWidget*(const QString& routeName, const std::shared_ptr<AppRouter>& router, QWidget* parent)>
            routePage;
        // The recording desk's part of the frame, once the desk is in use (none before, and in
        // tests of the frame alone): the recording badge, and scans caught away from the record page.
        std::function<QWidget*(QWidget* parent)> recordingBadge;
        std::function<QObject*(QWidget* scope, std::function<bool()> away, std::function<void()> back)> scanCatcher;
    };

    explicit AppRoot(Services services, QWidget* parent = nullptr);

    [[nodiscard]] AppRouter& router() const { return *m_router; }
    // The framed shell; none while the sign-in screen is shown.
    [[nodiscard]] AppShell* shell() const { return m_shell; }
    [[nodiscard]] QWidget* currentPage() const { return m_current; }
    // The screen the operator sees: the sign-in screen, or the framed route's screen when the
    // signed-in user may see it (none behind a refusal).
    [[nodiscard]] QWidget* screenWidget() const;
    template <class T>
    [[nodiscard]] T* screen() const {
        return qobject_cast<T*>(screenWidget());
    }
    [[nodiscard]] MessageBar* messageBar() const { return m_messageBar; }
    // Who is signed in, as the rail or the bottom bar shows it now; none on the sign-in screen.
    [[nodiscard]] AccountBadge* accountBadge() const;
    void showMessage(const QString& text);

private:
    void takeRouter();
    void rebuild();
    void applySettings();
    void catchScans();
    void addAccountBadges();

    Services m_services;
    std::shared_ptr<AppRouter> m_router;
    QWidget* m_current = nullptr;
    AppShell* m_shell = nullptr;
    MessageBar* m_messageBar = nullptr;
    int m_themeMode = -1;
    QObject* m_scanCatcher = nullptr;
    AccountBadge* m_railAccount = nullptr;
    AccountBadge* m_barAccount = nullptr;
};

} // namespace corvanta
