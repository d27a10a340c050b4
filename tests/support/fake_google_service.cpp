/*
 * Serves Google-style OAuth, Drive and Sheets answers from a local HTTP server and also plays the
 * browser side of sign-in. handleRequest records every request first. It then answers from the
 * first matching override, or from respond, which routes by method and path to tokenAnswer, upload
 * or the in-memory files and sheetRows. Access tokens issued by tokenAnswer go into
 * m_issuedAccessTokens, and every route except the token endpoint needs one of them as a bearer.
 * followAuthorization stores the PKCE challenge under the current authorizationCode and queues
 * page loads through load, so verifierMatches can check the later code exchange against it.
 */
#include "support/fake_google_service.h"

#include <QCryptographicHash>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>

namespace corvanta::test {

namespace {

// Recorded requests keep only this many body bytes (1 MiB) for inspection; bodySize still holds
// the full length, and respond gets the whole body.
constexpr qsizetype recordedBodyLimit = 1024 * 1024;
// Uploaded media larger than this (16 MiB) keep their size but no content.
constexpr qsizetype storedContentLimit = 16 * 1024 * 1024;

// Builds a Drive-style error envelope: an "error" object with code and message, plus a one-element
// errors array that carries the reason and the same message.
QByteArray errorBody(int code, const QString& message, const QString& reason) {
    const QJsonObject error{{QStringLiteral("code"), code},
                            {QStringLiteral("message"), message},
                            {QStringLiteral("errors"), QJsonArray{QJsonObject{{QStringLiteral("reason"), reason},
                                                                              {QStringLiteral("message"), message}}}}};
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson(QJsonDocument::Compact);
}

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Returns the text inside single quotes after "field = " in a Drive search query, so "name =
// 'Clips' and trashed = false" gives "Clips" for name. The first occurrence wins, and with no
// match the capture is empty.
QString quoted(const QString& q, const QString& field) {
    const QRegularExpression pattern(field + QStringLiteral(" = '([^']*)'"));
    return pattern.match(q).captured(1);
}

} // namespace

// Linear search where the first pair with that name wins; an absent name gives an empty string.
QString RecordedRequest::queryValue(const QString& name) const {
    for (const auto& [key, value] : query)
        if (key == name) return value;
    return {};
}

QJsonObject RecordedRequest::json() const {
    return QJsonDocument::fromJson(body).object();
}

// Splits on '&' and splits each pair at its first '='.
QList<QPair<QString, QString>> RecordedRequest::form() const {
    QList<QPair<QString, QString>> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        // Plus signs become spaces before percent-decoding, so "a+b%2B" decodes to "a b+" and an
        // encoded plus survives as a plus.
        auto decode = [](QByteArray text) { return QUrl::fromPercentEncoding(text.replace('+', ' ')); };
        fields.append({decode(pair.left(equals)), decode(pair.mid(equals + 1))});
    }
    return fields;
}

FakeGoogleService::FakeGoogleService() {
    // Port 0 lets the system pick a free port on the loopback address; baseUrl builds addresses
    // from the stored result.
    m_port = listen(QHostAddress::LocalHost, 0);
    // The default exchange answer carries the first valid refresh token, so a later refresh_token
    // grant with it succeeds.
    exchangeAnswer = QJsonObject{
        {QStringLiteral("access_token"), QStringLiteral("ya29.first-access")},
        {QStringLiteral("expires_in"), 3599},
        {QStringLiteral("refresh_token"), validRefreshTokens.first()},
        {QStringLiteral("scope"), GoogleDriveService::scopes().join(QLatin1Char(' '))},
        {QStringLiteral("token_type"), QStringLiteral("Bearer")},
    };
}

QUrl FakeGoogleService::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

// Static, so a test can aim a service at any address, including one where nothing listens;
// openBrowser stays unset.
GoogleDriveService::Options FakeGoogleService::endpointsAt(const QString& base) {
    GoogleDriveService::Options options;
    options.clientId = QStringLiteral("station-client.apps.googleusercontent.com");
    options.clientSecret = QStringLiteral("station-secret");
    options.authEndpoint = QUrl(base + QStringLiteral("/o/oauth2/v2/auth"));
    options.tokenEndpoint = QUrl(base + QStringLiteral("/token"));
    options.driveApi = QUrl(base + QStringLiteral("/drive/v3"));
    options.uploadApi = QUrl(base + QStringLiteral("/upload/drive/v3"));
    options.sheetsApi = QUrl(base + QStringLiteral("/v4"));
    return options;
}

GoogleDriveService::Options FakeGoogleService::options(Browser browser) {
    GoogleDriveService::Options options = endpointsAt(baseUrl().toString());
    // The lambda captures this, so the returned options must not be used after this object is
    // destroyed.
    options.openBrowser = [this, browser](const QUrl& address) { return followAuthorization(address, browser); };
    return options;
}

bool FakeGoogleService::followAuthorization(const QUrl& address, Browser browser) {
    // The address is recorded first, even when the browser then reports that it cannot open it.
    openedAddresses.append(address);
    if (browser == Browser::cannotOpen) return false;
    const QUrlQuery asked(address);
    // Stored under the code that consent will hand back, so verifierMatches finds it when that
    // code is exchanged; a later authorization under the same code replaces it.
    codeChallenges.insert(authorizationCode, {asked.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded),
                                              asked.queryItemValue(QStringLiteral("code_challenge_method"), QUrl::FullyDecoded)});
    // Reports success but loads nothing, which leaves the station waiting for a redirect that
    // never comes.
    if (browser == Browser::never) return true;
    QUrlQuery answer;
    switch (browser) {
    case Browser::refuse:
        answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        answer.addQueryItem(QStringLiteral("state"), asked.queryItemValue(QStringLiteral("state")));
        break;
    case Browser::emptyCode:
        answer.addQueryItem(QStringLiteral("code"), QString());
        answer.addQueryItem(QStringLiteral("state"), asked.queryItemValue(QStringLiteral("state")));
        break;
    // Both consent and strayFirst land here; state and scope are copied back in their encoded
    // form.
    default:
        answer.addQueryItem(QStringLiteral("code"), authorizationCode);
        answer.addQueryItem(QStringLiteral("state"), asked.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded));
        answer.addQueryItem(QStringLiteral("scope"), asked.queryItemValue(QStringLiteral("scope"), QUrl::FullyEncoded));
        break;
    }
    // The answer goes to the redirect_uri the station asked for, with that address's query
    // replaced by the one built above.
    QUrl redirect(asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    redirect.setQuery(answer);
    QList<QUrl> addresses;
    // Four strays precede the real redirect, each carrying code "stray-code": the root path with
    // the right state, the redirect path with "x" appended, the right path with the state plus
    // "x", and the right path with no state.
    if (browser == Browser::strayFirst) {
        const QString state = asked.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        auto stray = [&](const QString& path, const std::optional<QString>& strayState) {
            QUrl url = redirect;
            url.setPath(path);
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("code"), QStringLiteral("stray-code"));
            if (strayState) query.addQueryItem(QStringLiteral("state"), *strayState);
            url.setQuery(query);
            addresses << url;
        };
        stray(QStringLiteral("/"), state);
        stray(redirect.path() + QStringLiteral("x"), state);
        stray(redirect.path(), state + QStringLiteral("x"));
        stray(redirect.path(), std::nullopt);
    }
    addresses << redirect;
    // Like a browser: the page loads after the station has gone back to waiting.
    QTimer::singleShot(0, this, [this, addresses] { load(addresses); });
    return true;
}

// Loads the addresses one at a time; each request starts only after the previous reply has
// finished.
void FakeGoogleService::load(QList<QUrl> addresses) {
    if (addresses.isEmpty()) return;
    const QUrl address = addresses.takeFirst();
    QNetworkReply* reply = m_browser.get(QNetworkRequest(address));
    connect(reply, &QNetworkReply::finished, this, [this, reply, addresses] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The last address is always the real redirect, so its status, content type and body are
        // kept; earlier ones add only their status to strayStatuses. A reply with no HTTP status
        // records 0.
        if (addresses.isEmpty()) {
            redirectPageStatus = status;
            redirectPageType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
            redirectPage = reply->readAll();
        } else {
            strayStatuses << status;
        }
        reply->deleteLater();
        load(addresses);
    });
}

// Checks S256 PKCE: the challenge must be the unpadded base64url SHA-256 of the verifier, and a
// 32-byte digest encodes to 43 characters. An unknown code yields an empty method, which fails the
// first test.
bool FakeGoogleService::verifierMatches(const QString& code, const QString& verifier) const {
    const auto challenge = codeChallenges.value(code);
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return challenge.second == QLatin1String("S256") && verifier.size() >= 43 && verifier.size() <= 128 &&
           digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) == challenge.first.toLatin1();
}

// Overrides are kept in insertion order, and handleRequest uses the first one that matches.
// anchoredPattern makes the pattern cover the whole path, so "/drive/v3/files" does not catch
// "/drive/v3/files/file-3".
void FakeGoogleService::answerNext(const QString& method, const QString& pathPattern, int status, QByteArray body,
                                   int times) {
    m_overrides.append({method, QRegularExpression(QRegularExpression::anchoredPattern(pathPattern)), status,
                        std::move(body), times, {}});
}

// A non-empty location is what makes handleRequest send this answer as a redirect.
void FakeGoogleService::redirectNext(const QString& method, const QString& pathPattern, int status,
                                     const QUrl& location, int times) {
    m_overrides.append({method, QRegularExpression(QRegularExpression::anchoredPattern(pathPattern)), status, {}, times,
                        location.toEncoded()});
}

QStringList FakeGoogleService::routes() const {
    QStringList routes;
    for (const RecordedRequest& request : m_requests) routes << request.route();
    return routes;
}

// Answers 404 with no body.
void FakeGoogleService::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

bool FakeGoogleService::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    RecordedRequest recorded;
    static const QHash<QHttpServerRequest::Method, QString> methods{
        {QHttpServerRequest::Method::Get, QStringLiteral("GET")},
        {QHttpServerRequest::Method::Post, QStringLiteral("POST")},
        {QHttpServerRequest::Method::Put, QStringLiteral("PUT")},
        {QHttpServerRequest::Method::Delete, QStringLiteral("DELETE")},
    };
    // Methods outside these four are recorded as OTHER, so no override or route written for the
    // four will match them.
    recorded.method = methods.value(request.method(), QStringLiteral("OTHER"));
    // Percent-encoding is kept, so a Sheets range such as "Sheet1%21A1:append" stays as sent, and
    // route patterns must be written encoded.
    recorded.path = QString::fromLatin1(request.url().path(QUrl::FullyEncoded).toLatin1());
    for (const auto& [key, value] : request.query().queryItems(QUrl::FullyDecoded)) recorded.query.append({key, value});
    // Names are lower-cased so lookups such as "authorization" work however the client spelled
    // them; a repeated header keeps its last value.
    for (const auto& [name, value] : request.headers()) recorded.headers.insert(name.toLower(), value);
    const QByteArray body = request.body();
    recorded.body = body.left(recordedBodyLimit);
    recorded.bodySize = body.size();
    // The request is recorded before it is answered, so overridden and rejected requests also
    // appear in requests() and routes().
    m_requests.append(recorded);

    Answer answer;
    QByteArray location;
    bool overridden = false;
    // The count drops by one per use and the override is erased on reaching zero, so a count of
    // zero or less never reaches zero and keeps answering. The loop breaks right after the erase,
    // so that iterator is not used again.
    for (auto it = m_overrides.begin(); it != m_overrides.end(); ++it) {
        if (it->method == recorded.method && it->path.match(recorded.path).hasMatch()) {
            answer = {it->status, it->body};
            location = it->location;
            if (--it->times == 0) m_overrides.erase(it);
            overridden = true;
            break;
        }
    }
    // Without an override, the built-in routes answer and receive the full body rather than the
    // trimmed copy.
    if (!overridden) answer = respond(recorded, body);
    auto responder = makeResponder(request, socket);
    const auto status = static_cast<QHttpServerResponder::StatusCode>(answer.status);
    // A redirect gets a "{}" JSON body with a Location header. An empty answer body goes out as a
    // bare status, as with 204 after DELETE. Any other body is sent as UTF-8 JSON.
    if (!location.isEmpty()) {
        responder.write(QByteArrayLiteral("{}"), {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
                                                   {QByteArrayLiteral("Location"), location}},
                        status);
    } else if (answer.body.isEmpty()) {
        responder.write(status);
    } else {
        responder.write(answer.body, QByteArrayLiteral("application/json; charset=UTF-8"), status);
    }
    // Returning true marks every request as handled here.
    return true;
}

bool FakeGoogleService::authorized(const RecordedRequest& request) const {
    const QByteArray header = request.headers.value("authorization");
    // "Bearer " is seven characters, so mid(7) is the token. It must be one that tokenAnswer
    // issued; a token placed in exchangeAnswer but never exchanged is refused.
    return header.startsWith("Bearer ") && m_issuedAccessTokens.contains(QString::fromUtf8(header.mid(7)));
}

FakeGoogleService::Answer FakeGoogleService::tokenAnswer(const RecordedRequest& request) {
    QHash<QString, QString> form;
    // A later repeat of a field overwrites an earlier one.
    for (const auto& [name, value] : request.form()) form.insert(name, value);
    const QString grant = form.value(QStringLiteral("grant_type"));
    if (grant == QLatin1String("authorization_code")) {
        // The code is compared with authorizationCode as it is at exchange time, and the same code
        // can be exchanged more than once.
        if (form.value(QStringLiteral("code")) != authorizationCode) {
            return {400, json({{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                               {QStringLiteral("error_description"), QStringLiteral("Malformed auth code.")}})};
        }
        if (!verifierMatches(form.value(QStringLiteral("code")), form.value(QStringLiteral("code_verifier")))) {
            return {400, json({{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                               {QStringLiteral("error_description"), QStringLiteral("Invalid code verifier.")}})};
        }
        // Only a successful exchange makes exchangeAnswer's access token valid for the other
        // routes.
        m_issuedAccessTokens << exchangeAnswer.value(QStringLiteral("access_token")).toString();
        return {200, json(exchangeAnswer)};
    }
    if (grant == QLatin1String("refresh_token") && validRefreshTokens.contains(form.value(QStringLiteral("refresh_token")))) {
        // Refreshed tokens are numbered by the issued count, so after one code exchange the first
        // refresh gives "ya29.refreshed-2" and the next gives "ya29.refreshed-3".
        const QString token = QStringLiteral("ya29.refreshed-%1").arg(m_issuedAccessTokens.size() + 1);
        m_issuedAccessTokens << token;
        return {200, json({{QStringLiteral("access_token"), token}, {QStringLiteral("expires_in"), 3599},
                           {QStringLiteral("token_type"), QStringLiteral("Bearer")}})};
    }
    // Unknown grant types and refresh tokens missing from validRefreshTokens both end here.
    return {400, json({{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                       {QStringLiteral("error_description"), QStringLiteral("Token has been expired or revoked.")}})};
}

FakeGoogleService::Answer FakeGoogleService::respond(const RecordedRequest& request, const QByteArray& body) {
    const QString& path = request.path;
    const QString& method = request.method;
    // The token endpoint is checked before authorization, since clients reach it without a bearer
    // token.
    if (method == QLatin1String("POST") && path == QLatin1String("/token")) return tokenAnswer(request);
    if (!authorized(request)) return {401, errorBody(401, QStringLiteral("Invalid Credentials"), QStringLiteral("authError"))};

    static const QRegularExpression fileRoute(QStringLiteral("^/drive/v3/files/([^/]+)(/permissions)?$"));
    static const QRegularExpression valuesRoute(QStringLiteral("^/v4/spreadsheets/([^/]+)/values/([^/]+)$"));
    // A listing matches files on both name and mimeType taken from q and returns ids only; trashed
    // files are hidden only when q contains "trashed = false".
    if (method == QLatin1String("GET") && path == QLatin1String("/drive/v3/files")) {
        const QString q = request.queryValue(QStringLiteral("q"));
        QJsonArray found;
        for (const File& file : files) {
            if (file.name == quoted(q, QStringLiteral("name")) && file.mimeType == quoted(q, QStringLiteral("mimeType")) &&
                !(file.trashed && q.contains(QLatin1String("trashed = false")))) {
                found.append(QJsonObject{{QStringLiteral("id"), file.id}});
            }
        }
        return {200, json({{QStringLiteral("files"), found}})};
    }
    if (method == QLatin1String("POST") && path == QLatin1String("/drive/v3/files")) {
        const QJsonObject metadata = request.json();
        // One counter feeds folder, sheet and file ids, so a folder, a spreadsheet and an upload
        // made in that order get folder-1, sheet-2 and file-3.
        File folder{QStringLiteral("folder-%1").arg(m_nextId++), metadata.value(QStringLiteral("name")).toString(),
                    metadata.value(QStringLiteral("mimeType")).toString()};
        files.append(folder);
        return {200, json({{QStringLiteral("id"), folder.id}})};
    }
    if (method == QLatin1String("GET") && path == QLatin1String("/drive/v3/about"))
        return {200, json({{QStringLiteral("user"), QJsonObject{{QStringLiteral("emailAddress"), email}}}})};
    if (method == QLatin1String("POST") && path == QLatin1String("/v4/spreadsheets")) {
        File sheet{QStringLiteral("sheet-%1").arg(m_nextId++),
                   request.json().value(QStringLiteral("properties")).toObject().value(QStringLiteral("title")).toString(),
                   QStringLiteral("application/vnd.google-apps.spreadsheet")};
        files.append(sheet);
        // The empty row list is what lets the values route accept this id.
        sheetRows.insert(sheet.id, {});
        return {200, json({{QStringLiteral("spreadsheetId"), sheet.id}})};
    }
    // Matched for any method. The range segment holds no slash and keeps its ":append" suffix.
    // Each row of "values" is appended in the order sent.
    if (const auto match = valuesRoute.match(path); match.hasMatch()) {
        const QString id = match.captured(1);
        if (!sheetRows.contains(id)) return {404, errorBody(404, QStringLiteral("Requested entity was not found."), QStringLiteral("notFound"))};
        for (const QJsonValue& row : request.json().value(QStringLiteral("values")).toArray())
            sheetRows[id].append(row.toArray());
        return {200, json({{QStringLiteral("spreadsheetId"), id}})};
    }
    if (method == QLatin1String("POST") && path == QLatin1String("/upload/drive/v3/files")) return upload(request, body);
    // Matched for any method; a GET on an existing file falls through to the final 404.
    if (const auto match = fileRoute.match(path); match.hasMatch()) {
        const QString id = match.captured(1);
        auto it = std::find_if(files.begin(), files.end(), [&](const File& f) { return f.id == id; });
        if (it == files.end()) return {404, errorBody(404, QStringLiteral("File not found: ") + id, QStringLiteral("notFound"))};
        // Granting a permission changes no state, and the answer is the same for every existing
        // file.
        if (method == QLatin1String("POST") && !match.captured(2).isEmpty())
            return {200, json({{QStringLiteral("kind"), QStringLiteral("drive#permission")}, {QStringLiteral("id"), QStringLiteral("anyoneWithLink")}})};
        if (method == QLatin1String("DELETE")) {
            // The file is removed from files; an id made by the spreadsheet route also keeps its
            // entry in sheetRows.
            files.erase(it);
            return {204, {}};
        }
    }
    return {404, errorBody(404, QStringLiteral("Not found"), QStringLiteral("notFound"))};
}

// Parses a two-part multipart/related body: JSON metadata, then the media.
FakeGoogleService::Answer FakeGoogleService::upload(const RecordedRequest& request, const QByteArray& body) {
    const QByteArray type = request.headers.value("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/related") || at < 0) return {400, errorBody(400, QStringLiteral("Bad multipart"), QStringLiteral("badRequest"))};
    // Everything after "boundary=" (nine characters) becomes the delimiter, with "--" prepended.
    const QByteArray boundary = "--" + type.mid(at + 9);
    // --B CRLF headers CRLF CRLF json CRLF --B CRLF headers CRLF CRLF media CRLF --B-- CRLF
    const qsizetype metadataStart = body.indexOf("\r\n\r\n") + 4;
    const qsizetype metadataEnd = body.indexOf("\r\n" + boundary + "\r\n", metadataStart);
    const qsizetype mediaStart = body.indexOf("\r\n\r\n", metadataEnd + 2) + 4;
    const QByteArray closing = "\r\n" + boundary + "--\r\n";
    // A missing blank line makes indexOf return -1, so mediaStart becomes 3, which the test
    // against 4 rejects.
    if (!body.startsWith(boundary + "\r\n") || metadataEnd < 0 || mediaStart < 4 || !body.endsWith(closing))
        return {400, errorBody(400, QStringLiteral("Bad multipart framing"), QStringLiteral("badRequest"))};
    const QJsonObject metadata = QJsonDocument::fromJson(body.mid(metadataStart, metadataEnd - metadataStart)).object();
    // The stored type is always video/mp4, whatever the metadata says.
    File file{QStringLiteral("file-%1").arg(m_nextId++), metadata.value(QStringLiteral("name")).toString(),
              QStringLiteral("video/mp4")};
    for (const QJsonValue& parent : metadata.value(QStringLiteral("parents")).toArray()) file.parents << parent.toString();
    file.description = metadata.value(QStringLiteral("description")).toString();
    // The media lies between the second part's blank line and the closing delimiter. For example,
    // a 1,000-byte body whose media starts at 200 and ends with a 40-byte closing delimiter holds
    // 760 media bytes.
    file.size = body.size() - closing.size() - mediaStart;
    if (file.size <= storedContentLimit) file.content = body.mid(mediaStart, file.size);
    files.append(file);
    QJsonObject answer{{QStringLiteral("id"), file.id}};
    // When this flag is off, the answer carries only the id.
    if (includeWebViewLink)
        answer.insert(QStringLiteral("webViewLink"), QStringLiteral("https://drive.google.com/file/d/%1/view?usp=drivesdk").arg(file.id));
    return {200, json(answer)};
}

} // namespace corvanta::test
