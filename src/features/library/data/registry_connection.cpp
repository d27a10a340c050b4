#include "features/library/data/registry_connection.h"

#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "core/platform/secret_store.h"

#include <QUrl>
#include <QUrlQuery>

#include <utility>
#include <vector>

namespace corvanta {

namespace {

// Connect and notice a dead link within a few seconds: a recording then goes to the outbox
// instead of waiting on a socket.
const std::vector<std::pair<QString, QString>> kLinkOptions{
    {QStringLiteral("connect_timeout"), QStringLiteral("3")},
    {QStringLiteral("keepalives"), QStringLiteral("1")},
    {QStringLiteral("keepalives_idle"), QStringLiteral("5")},
    {QStringLiteral("keepalives_interval"), QStringLiteral("2")},
    {QStringLiteral("keepalives_count"), QStringLiteral("2")},
    {QStringLiteral("tcp_user_timeout"), QStringLiteral("5000")},
    {QStringLiteral("application_name"), QStringLiteral("corvanta")},
};

QUrl parse(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")) ||
        url.host().isEmpty())
        throw FormatError(QStringLiteral("The library database_url must read postgresql://user@host/database."));
    return url;
}

} // namespace

void checkRegistryUrl(const QString& url) {
    const QUrl parsed = parse(url);
    if (!parsed.password().isEmpty() || QUrlQuery(parsed).hasQueryItem(QStringLiteral("password")))
        throw FormatError(QStringLiteral("The library database_url must not hold a password: keep it in the "
                                         "system's secret store or in the password file."));
}

QString registryDisplayName(const QString& url) {
    // Parsed without the strict check and without parse, so a malformed address gives a display
    // string instead of an error.
    const QUrl parsed(url.trimmed());
    return parsed.adjusted(QUrl::RemovePassword | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QCoro::Task<std::string> registryConnectionUri(RegistryConnectionSettings settings, std::shared_ptr<SecretStore> secrets,
                                               std::shared_ptr<AppLogger> logger) {
    checkRegistryUrl(settings.databaseUrl);
    const QUrl url = parse(settings.databaseUrl);
    std::optional<QString> password;
    if (secrets) {
        try {
            password = co_await secrets->read(QString::fromLatin1(registryPasswordKey));
        } catch (const AppError& e) {
            if (logger) logger->warning(QStringLiteral("Registry password not read from the secret store: ") + e.message());
        }
    }
    const QUrlQuery given(url);
    // Values are percent-encoded by hand: libpq decodes them, and '+' or '&' in a password must
    // reach it unchanged.
    QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    const auto add = [&query](const QString& key, const QString& value) {
        if (!query.isEmpty()) query += '&';
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    };
    for (const auto& [key, value] : kLinkOptions) {
        // An option the address already names wins: with ?connect_timeout=10 in the address, the
        // built-in 3 is not added.
        if (!given.hasQueryItem(key)) add(key, value);
    }
    // A password read from the store takes precedence; the password file is passed as passfile
    // only when none was read.
    if (password) {
        add(QStringLiteral("password"), *password);
    } else if (!settings.passwordFile.isEmpty()) {
        add(QStringLiteral("passfile"), settings.passwordFile);
    }
    QUrl bare = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    co_return bare.toString(QUrl::FullyEncoded).toStdString() + "?" + query.toStdString();
}

} // namespace corvanta
