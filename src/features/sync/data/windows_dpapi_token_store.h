#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace corvanta {

class DataProtection;
class PreferencesStore;

// The Google refresh token, protected for the current user and kept Base64-encoded in the
// preferences store. The protection is the platform's (DPAPI on Windows, a Secret Service key
// elsewhere); the token itself never reaches the disk in the clear.
class WindowsDpapiTokenStore final {
public:
    static inline const QString storageKey = QStringLiteral("google_drive_refresh_token_dpapi");

    WindowsDpapiTokenStore(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<DataProtection> protection);

    // The stored token; absent when none is stored or the stored value can never be opened (it is
    // then removed). Fails with the protection's ProtectionUnavailableError, keeping the value,
    // when the secret store cannot be used right now.
    [[nodiscard]] QCoro::Task<std::optional<QString>> read();
    [[nodiscard]] QCoro::Task<> write(QString refreshToken);
    [[nodiscard]] QCoro::Task<> clear();

private:
    [[nodiscard]] QCoro::Task<QByteArray> protect(QByteArray bytes);
    [[nodiscard]] QCoro::Task<QByteArray> unprotect(QByteArray bytes);

    std::shared_ptr<PreferencesStore> m_preferences;
    std::shared_ptr<DataProtection> m_protection;
};

} // namespace corvanta
