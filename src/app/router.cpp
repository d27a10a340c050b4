/*
 * Holds one current location for a fixed sign-in state. Every navigation passes through redirect,
 * which sends signed-out users to the login path and signed-in ones away from it, and routeName
 * turns a location into a page name.
 */
#include "app/router.h"

#include <QUrl>

namespace corvanta {

namespace {
const QString kLogin = QStringLiteral("/login");
}

AppRouter::AppRouter(AuthState auth, QObject* parent) : QObject(parent), m_auth(std::move(auth)) {
    // Even the start at "/" goes through the redirect: a state with no user starts at "/login",
    // while a signed-in one stays at "/".
    m_location = redirect(m_auth, QStringLiteral("/")).value_or(QStringLiteral("/"));
}

std::optional<QString> AppRouter::redirect(const AuthState& auth, const QString& location) {
    const bool atLogin = location == kLogin;
    if (!auth.initialized || !auth.currentUser) return atLogin ? std::nullopt : std::optional<QString>(kLogin);
    if (atLogin) return QStringLiteral("/");
    return std::nullopt;
}

QString AppRouter::routeName(const QString& location) {
    // Only the path counts, so "/sync?tab=1" still names "sync".
    const auto path = QUrl(location).path();
    if (path == kLogin) return QStringLiteral("login");
    if (path == QLatin1String("/")) return QStringLiteral("record");
    for (const auto* name : {"recordings", "sync", "settings", "users"}) {
        if (path == QLatin1Char('/') + QLatin1String(name)) return QLatin1String(name);
    }
    return {};
}

void AppRouter::go(const QString& location) {
    const auto target = redirect(m_auth, location).value_or(location);
    if (target == m_location) return;
    m_location = target;
    Q_EMIT locationChanged();
}

} // namespace corvanta
