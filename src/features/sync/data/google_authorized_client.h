#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <memory>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace corvanta {

// What the authorized client works with. The access token lives in memory only.
struct GoogleCredentials {
    QString tokenType = QStringLiteral("Bearer");
    QString accessToken;
    QDateTime expiry; // UTC
    QString refreshToken;
    QStringList scopes;

    bool operator==(const GoogleCredentials&) const = default;
};

// The installation's OAuth client and the token endpoint it talks to.
struct GoogleOAuthClient {
    QString clientId;
    QString clientSecret;
    QUrl tokenEndpoint;
};

// One answer of an HTTP exchange: its status (0 when none arrived) and body.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
    QString reasonPhrase;
};

// Google's addresses come from the installation's configuration: anything but HTTPS is refused
// (an AppError naming the address) before a request is made, except on a loopback host, where a
// local stand-in of the service listens.
void requireSecureEndpoint(const QUrl& url);

// Sends a form-encoded POST (fields in the given order) and returns the answer whatever its status;
// a transport failure raises an HttpError with the transport's own text. Like every request here
// it follows a redirect only within its own scheme, host and port.
[[nodiscard]] QCoro::Task<HttpAnswer> postForm(QNetworkAccessManager& http, QUrl url,
                                               QList<QPair<QString, QString>> fields);
// The failure text of an OAuth answer: its `error_description`, else its `error`, else `fallback`.
[[nodiscard]] QString oauthErrorText(const QByteArray& body, const QString& fallback);

// An HTTP client that sends the current access token as a bearer token with every request and
// obtains a new one with the refresh token when it has expired (a minute early, so that a token
// never expires on the way).
class GoogleAuthorizedClient final {
public:
    GoogleAuthorizedClient(GoogleOAuthClient identity, GoogleCredentials credentials,
                           std::unique_ptr<QNetworkAccessManager> http);
    ~GoogleAuthorizedClient();

    // Sends one request and returns the answer's body. An answer outside 200–299 fails with an
    // HttpError whose text carries the status and Google's message; a transport failure with the
    // transport's own text. A redirect is followed only to the request's own origin: the bearer
    // token never reaches another scheme, host or port (the request fails instead).
    [[nodiscard]] QCoro::Task<QByteArray> send(QByteArray verb, QUrl url, QByteArray contentType = {},
                                               QByteArray body = {});
    // The same with a body read from `body` (opened, `length` bytes) as the request takes it.
    [[nodiscard]] QCoro::Task<QByteArray> sendStreamed(QByteArray verb, QUrl url, QByteArray contentType,
                                                       QIODevice* body, qint64 length);

    // Aborts the requests under way and refuses new ones. Closing twice is harmless.
    void close();

    [[nodiscard]] const GoogleCredentials& credentials() const { return m_credentials; }

private:
    [[nodiscard]] QCoro::Task<> ensureFreshToken();
    [[nodiscard]] QCoro::Task<QByteArray> finish(QNetworkReply* reply);
    [[nodiscard]] QNetworkRequest authorizedRequest(const QUrl& url, const QByteArray& contentType) const;

    GoogleOAuthClient m_identity;
    GoogleCredentials m_credentials;
    std::unique_ptr<QNetworkAccessManager> m_http;
    QSet<QNetworkReply*> m_running;
    bool m_closed = false;
};

} // namespace corvanta
