#pragma once

#include "features/auth/domain/auth_state.h"

#include <QObject>
#include <QString>

#include <optional>

namespace corvanta {

// The navigation structure: one location, the sign-in redirects, navigation by replacement.
// A new one is made on every change of the sign-in state, starting again at "/".
class AppRouter final : public QObject {
    Q_OBJECT
public:
    explicit AppRouter(AuthState auth, QObject* parent = nullptr);

    [[nodiscard]] const QString& location() const { return m_location; }
    [[nodiscard]] const AuthState& auth() const { return m_auth; }

    // Goes to `location` (after the redirect rule), replacing the current one.
    void go(const QString& location);

    // Where a navigation to `location` ends up for this sign-in state; none: no redirect.
    [[nodiscard]] static std::optional<QString> redirect(const AuthState& auth, const QString& location);
    // "login", "record", "recordings", "sync", "settings", "users"; empty for an unknown path.
    [[nodiscard]] static QString routeName(const QString& location);

Q_SIGNALS:
    void locationChanged();

private:
    AuthState m_auth;
    QString m_location;
};

} // namespace corvanta
