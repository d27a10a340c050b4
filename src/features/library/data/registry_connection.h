#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <string>

namespace corvanta {

class AppLogger;
class SecretStore;

// Where the shared registry lives and where its password comes from (installation configuration).
struct RegistryConnectionSettings {
    QString databaseUrl;  // postgresql://user@host[:port]/database[?options]
    QString passwordFile; // .pgpass format; optional
};

// The secret store entry that holds the registry's password.
inline constexpr const char* registryPasswordKey = "library_database_password";

// Fails with a FormatError unless the address is a postgresql:// address without a password.
void checkRegistryUrl(const QString& url);

// The address without options, for logs and messages (it never holds a password).
[[nodiscard]] QString registryDisplayName(const QString& url);

// The address libpq opens: the password from the secret store when it holds one, else the password
// file, plus time limits so a server that went away is noticed within seconds. Holds the password:
// never log it. A secret store that cannot be asked is logged and passed over.
[[nodiscard]] QCoro::Task<std::string> registryConnectionUri(RegistryConnectionSettings settings,
                                                            std::shared_ptr<SecretStore> secrets,
                                                            std::shared_ptr<AppLogger> logger);

} // namespace corvanta
