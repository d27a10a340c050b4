#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace corvanta {

// Small secrets an administrator leaves for the program (a server password), kept by the system:
// the Windows Credential Manager, the Secret Service elsewhere. Entries belong to the service
// "Corvanta"; failures of the facility are raised as AppError with its own text.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The secret stored under `key`, or none when there is no such entry.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<> write(QString key, QString secret) = 0;

    [[nodiscard]] static std::shared_ptr<SecretStore> createForPlatform();
};

} // namespace corvanta
