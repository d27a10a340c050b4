#pragma once

#include "features/sync/data/google_drive_service.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <optional>

namespace corvanta::test {

// One request as the fake received it.
struct RecordedRequest {
    QString method;
    QString path; // as sent, percent-encoding kept ("/v4/spreadsheets/s-1/values/Sheet1%21A1:append")
    QList<QPair<QString, QString>> query; // decoded, in order
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body; // the first MiB
    qint64 bodySize = 0;

    [[nodiscard]] QString route() const { return method + QLatin1Char(' ') + path; }
    [[nodiscard]] QString queryValue(const QString& name) const;
    [[nodiscard]] QJsonObject json() const;
    // A form-encoded body's fields, decoded, in order.
    [[nodiscard]] QList<QPair<QString, QString>> form() const;
};

// A local stand-in for Google's OAuth, Drive and Sheets services on 127.0.0.1 that speaks the
// station's requests, records each one, and can be told to answer any of them differently.
class FakeGoogleService final : public QAbstractHttpServer {
    Q_OBJECT
public:
    struct File {
        QString id;
        QString name;
        QString mimeType;
        bool trashed = false;
        QStringList parents;
        QString description;
        QByteArray content; // uploads up to 16 MiB
        qint64 size = 0;
    };

    // How the test browser behaves when asked to open the authorization address. `strayFirst`
    // first sends requests another local program might (a wrong path, a wrong or missing state,
    // each with a code of its own), one after the other, then consents.
    enum class Browser { consent, refuse, strayFirst, emptyCode, never, cannotOpen };

    FakeGoogleService();

    [[nodiscard]] QUrl baseUrl() const;
    // Options pointing every endpoint at a fake listening at `base`, with no browser.
    [[nodiscard]] static GoogleDriveService::Options endpointsAt(const QString& base);
    // Options pointing every endpoint here, with the given browser behaviour.
    [[nodiscard]] GoogleDriveService::Options options(Browser browser = Browser::consent);

    // The next `times` requests whose method is `method` and whose path matches `pathPattern`
    // get this answer instead of the usual one.
    void answerNext(const QString& method, const QString& pathPattern, int status, QByteArray body, int times = 1);
    // The same with a redirect to `location` and no body.
    void redirectNext(const QString& method, const QString& pathPattern, int status, const QUrl& location, int times = 1);

    [[nodiscard]] const QList<RecordedRequest>& requests() const { return m_requests; }
    [[nodiscard]] QStringList routes() const;
    void clearRequests() { m_requests.clear(); }

    // Behaviour knobs.
    QString authorizationCode = QStringLiteral("code-4/0AY");
    QJsonObject exchangeAnswer; // the token endpoint's answer to the right code
    QStringList validRefreshTokens{QStringLiteral("1//refresh-token")};
    QString email = QStringLiteral("Packer@Example.COM");
    bool includeWebViewLink = true;
    QList<File> files;
    QHash<QString, QList<QJsonArray>> sheetRows; // spreadsheet id -> rows written, title row first

    // What the browser was asked to open, and the page the station answered the redirect with.
    QList<QUrl> openedAddresses;
    std::optional<int> redirectPageStatus;
    QByteArray redirectPageType;
    QByteArray redirectPage;
    // The statuses the station gave the stray requests of `strayFirst`, in order.
    QList<int> strayStatuses;
    // The PKCE challenge and method of each authorization request, by the code consent gave.
    QHash<QString, QPair<QString, QString>> codeChallenges;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Override {
        QString method;
        QRegularExpression path;
        int status;
        QByteArray body;
        int times;
        QByteArray location;
    };
    struct Answer {
        int status = 200;
        QByteArray body;
    };

    Answer respond(const RecordedRequest& request, const QByteArray& fullBody);
    Answer tokenAnswer(const RecordedRequest& request);
    Answer upload(const RecordedRequest& request, const QByteArray& body);
    bool authorized(const RecordedRequest& request) const;
    bool followAuthorization(const QUrl& address, Browser browser);
    void load(QList<QUrl> addresses);
    [[nodiscard]] bool verifierMatches(const QString& code, const QString& verifier) const;

    quint16 m_port = 0;
    QList<RecordedRequest> m_requests;
    QList<Override> m_overrides;
    QStringList m_issuedAccessTokens;
    int m_nextId = 1;
    QNetworkAccessManager m_browser;
};

} // namespace corvanta::test
