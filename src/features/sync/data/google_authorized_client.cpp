/*
 * Provides the HTTP layer for Google APIs. Free helpers require an https endpoint (or plain http
 * to a loopback host), post urlencoded forms, refuse redirects that leave the origin, and turn
 * replies into answers or readable errors. The client refreshes its access token through the token
 * endpoint when a minute or less is left. It then adds the authorization header, sends the
 * request, and returns the body of a 2xx reply or throws HttpError. Replies in flight are tracked
 * so that close and the destructor can abort them; later sends throw StateError.
 */
#include "features/sync/data/google_authorized_client.h"

#include "core/errors/app_error.h"

#include <QBuffer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoroNetworkReply>

namespace corvanta {

namespace {

// A token is refreshed unless more than this many seconds remain: with its expiry 60 s away it is
// refreshed, and with 61 s it is kept.
constexpr qint64 refreshMarginSeconds = 60;
// Marks a reply aborted over a refused redirect, so answerOf can report that instead of the
// abort's own error.
constexpr char refusedRedirectProperty[] = "corvantaRefusedRedirect";

// Scheme and host compare case-insensitively, and a missing port counts as 443 for https and 80
// otherwise. An https URL to host Api with no port matches one to host api on port 443; the same
// host over http and over https does not match.
bool sameOrigin(const QUrl& a, const QUrl& b) {
    const auto defaultPort = [](const QUrl& url) { return url.scheme() == QLatin1String("https") ? 443 : 80; };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// Qt's own policies follow a redirect to another host with every header of the request, the
// Authorization header too: each redirect is checked here instead.
void followSameOriginOnly(QNetworkRequest& request) {
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
}

// Every hop is compared with the first request's URL, not with the previous hop. The reply is the
// connection's context, so the check goes away with it.
void guardRedirects(QNetworkReply* reply) {
    const QUrl origin = reply->request().url();
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin](const QUrl& target) {
        if (sameOrigin(origin, target)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        reply->setProperty(refusedRedirectProperty, target);
        reply->abort();
    });
}

// A refused redirect is checked first. Status 0 means no HTTP response came back, as after a
// network failure or an abort, and throws with Qt's error text. Any real status, 4xx and 5xx
// included, is returned for the caller to judge.
HttpAnswer answerOf(QNetworkReply& reply) {
    const QVariant refused = reply.property(refusedRedirectProperty);
    if (refused.isValid()) {
        throw HttpError(QStringLiteral("Refused a redirect from %1 to another host: %2")
                            .arg(reply.request().url().toString(QUrl::RemoveQuery), refused.toUrl().toString(QUrl::RemoveQuery)));
    }
    HttpAnswer answer;
    answer.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.reasonPhrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    answer.body = reply.readAll();
    if (answer.status == 0) throw HttpError(reply.errorString());
    return answer;
}

// "Google API error 403 Forbidden: The user's Drive storage quota has been exceeded. (storageQuotaExceeded)"
QString apiErrorText(const HttpAnswer& answer) {
    QString text = QStringLiteral("Google API error %1").arg(answer.status);
    if (!answer.reasonPhrase.isEmpty()) text += QLatin1Char(' ') + answer.reasonPhrase;
    const QJsonObject error = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("error")).toObject();
    const QString message = error.value(QStringLiteral("message")).toString();
    QStringList reasons;
    for (const QJsonValue& item : error.value(QStringLiteral("errors")).toArray()) {
        const QString reason = item.toObject().value(QStringLiteral("reason")).toString();
        if (!reason.isEmpty() && !reasons.contains(reason)) reasons << reason;
    }
    // The error object's message is preferred. The raw body, cut to its first 300 bytes, is added
    // only when there is no error object at all, so an error object without a message adds
    // nothing. Reasons keep their first-seen order, with duplicates dropped.
    if (!message.isEmpty()) {
        text += QStringLiteral(": ") + message;
    } else if (error.isEmpty() && !answer.body.trimmed().isEmpty()) {
        text += QStringLiteral(": ") + QString::fromUtf8(answer.body.left(300)).trimmed();
    }
    if (!reasons.isEmpty()) text += QStringLiteral(" (") + reasons.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}

} // namespace

// Only https, or http to localhost or a loopback IP address, passes. An invalid URL or any other
// scheme throws, with the query and user info left out of the message. A host that is not an IP
// literal makes a null address, which is never loopback.
void requireSecureEndpoint(const QUrl& url) {
    const QString host = url.host();
    const bool loopback = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                          QHostAddress(host).isLoopback();
    if (url.isValid() && (url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && loopback)))
        return;
    throw AppError(QStringLiteral("ที่อยู่บริการ Google ต้องเป็น https:// (ตั้งค่าใน [google] ของ corvanta.conf): ") +
                   url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
}

QCoro::Task<HttpAnswer> postForm(QNetworkAccessManager& http, QUrl url, QList<QPair<QString, QString>> fields) {
    requireSecureEndpoint(url);
    QByteArray body;
    // Names and values are percent-encoded and joined with = and &, so a field a with value x y
    // becomes a=x%20y.
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    followSameOriginOnly(request);
    // The reply is owned here and deleted when the coroutine ends, on return or on throw.
    std::unique_ptr<QNetworkReply> reply(http.post(request, body));
    guardRedirects(reply.get());
    co_await qCoro(reply.get()).waitForFinished();
    co_return answerOf(*reply);
}

QString oauthErrorText(const QByteArray& body, const QString& fallback) {
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    for (const char* field : {"error_description", "error"}) {
        const QString text = object.value(QLatin1String(field)).toString();
        if (!text.isEmpty()) return text;
    }
    return fallback;
}

GoogleAuthorizedClient::GoogleAuthorizedClient(GoogleOAuthClient identity, GoogleCredentials credentials,
                                               std::unique_ptr<QNetworkAccessManager> http)
    : m_identity(std::move(identity)), m_credentials(std::move(credentials)), m_http(std::move(http)) {}

GoogleAuthorizedClient::~GoogleAuthorizedClient() {
    close();
}

// Aborting can finish a reply at once and let finish remove it from m_running, so the loop runs
// over a copy while the set changes.
void GoogleAuthorizedClient::close() {
    m_closed = true;
    const auto running = m_running;
    for (QNetworkReply* reply : running) reply->abort();
}

QNetworkRequest GoogleAuthorizedClient::authorizedRequest(const QUrl& url, const QByteArray& contentType) const {
    requireSecureEndpoint(url);
    QNetworkRequest request(url);
    followSameOriginOnly(request);
    request.setRawHeader("Authorization", (m_credentials.tokenType + QLatin1Char(' ') + m_credentials.accessToken).toUtf8());
    if (!contentType.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return request;
}

QCoro::Task<> GoogleAuthorizedClient::ensureFreshToken() {
    if (m_closed) throw StateError(QStringLiteral("The Google session is closed."));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The stored token is kept only if it is non-empty, has a valid expiry and has more than
    // refreshMarginSeconds left; otherwise a refresh-token grant is posted.
    if (!m_credentials.accessToken.isEmpty() && m_credentials.expiry.isValid() &&
        now.secsTo(m_credentials.expiry) > refreshMarginSeconds) {
        co_return;
    }
    const QList<QPair<QString, QString>> fields{
        {QStringLiteral("client_id"), m_identity.clientId},
        {QStringLiteral("client_secret"), m_identity.clientSecret},
        {QStringLiteral("refresh_token"), m_credentials.refreshToken},
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
    };
    const HttpAnswer answer = co_await postForm(*m_http, m_identity.tokenEndpoint, fields);
    const QJsonObject object = QJsonDocument::fromJson(answer.body).object();
    if (answer.status < 200 || answer.status > 299) {
        throw HttpError(oauthErrorText(answer.body, QStringLiteral("Google token refresh failed with status %1").arg(answer.status)),
                        answer.status);
    }
    const QString accessToken = object.value(QStringLiteral("access_token")).toString();
    if (accessToken.isEmpty()) throw HttpError(QStringLiteral("Google token refresh gave no access token."), answer.status);
    // A missing expires_in counts as 3600 seconds; an expires_in of 3599 puts the expiry 3599
    // seconds after the answer arrives. Only the access token, its type and its expiry change; the
    // refresh token is kept.
    const qint64 expiresIn = static_cast<qint64>(object.value(QStringLiteral("expires_in")).toDouble(3600));
    m_credentials.accessToken = accessToken;
    m_credentials.tokenType = object.value(QStringLiteral("token_type")).toString(QStringLiteral("Bearer"));
    m_credentials.expiry = QDateTime::currentDateTimeUtc().addSecs(expiresIn);
}

// Takes ownership of the reply, which is deleted on return or on throw. The reply stays in
// m_running while the call waits, so close can abort it.
QCoro::Task<QByteArray> GoogleAuthorizedClient::finish(QNetworkReply* rawReply) {
    std::unique_ptr<QNetworkReply> reply(rawReply);
    guardRedirects(rawReply);
    m_running.insert(rawReply);
    co_await qCoro(rawReply).waitForFinished();
    m_running.remove(rawReply);
    const HttpAnswer answer = answerOf(*reply);
    if (answer.status < 200 || answer.status > 299) throw HttpError(apiErrorText(answer), answer.status, QString::fromUtf8(answer.body));
    co_return answer.body;
}

QCoro::Task<QByteArray> GoogleAuthorizedClient::send(QByteArray verb, QUrl url, QByteArray contentType, QByteArray body) {
    co_await ensureFreshToken();
    // Checked again, because close may have run while the refresh was awaited.
    if (m_closed) throw StateError(QStringLiteral("The Google session is closed."));
    QNetworkReply* reply = m_http->sendCustomRequest(authorizedRequest(url, contentType), verb, body);
    co_return co_await finish(reply);
}

// The body device is read while the request runs, so it must stay open and alive until the reply
// finishes. length becomes the Content-Length header.
QCoro::Task<QByteArray> GoogleAuthorizedClient::sendStreamed(QByteArray verb, QUrl url, QByteArray contentType,
                                                             QIODevice* body, qint64 length) {
    co_await ensureFreshToken();
    if (m_closed) throw StateError(QStringLiteral("The Google session is closed."));
    QNetworkRequest request = authorizedRequest(url, contentType);
    request.setHeader(QNetworkRequest::ContentLengthHeader, length);
    QNetworkReply* reply = m_http->sendCustomRequest(request, verb, body);
    co_return co_await finish(reply);
}

} // namespace corvanta
