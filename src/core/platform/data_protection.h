#pragma once

#include "core/errors/app_error.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace corvanta {

// The protection facility cannot be used right now (a locked keyring, a Secret Service not up yet,
// a D-Bus failure). The protected data may be intact, so nothing should be given up on.
class ProtectionUnavailableError final : public AppError {
public:
    using AppError::AppError;
};

// Protects small secrets so that only the current user of this computer can read them back:
// Windows data protection (DPAPI) on Windows, an AES-256-GCM key kept in the Secret Service
// elsewhere. A blob that can never be opened (damaged, cut short, made with another key or for
// another user) fails with a FormatError; anything else with a ProtectionUnavailableError. Both
// carry the facility's own text.
class DataProtection {
public:
    virtual ~DataProtection() = default;

    // Protects (`protect` true) or opens (`protect` false) one blob.
    [[nodiscard]] virtual QCoro::Task<QByteArray> transform(QByteArray bytes, bool protect) = 0;

    // The implementation of the system the program was built for. `keyName` names the Secret
    // Service entry that holds the key (tests use a name of their own); on Windows it is the DPAPI
    // blob's entropy. Either way a blob opens only under the name it was made with.
    [[nodiscard]] static std::shared_ptr<DataProtection> createForPlatform(
        QString keyName = QStringLiteral("google_drive_token_key"));
};

} // namespace corvanta
