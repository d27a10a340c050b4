/*
 * Runs the Google side of the station: browser sign-in, session restore, Drive uploads with a
 * spreadsheet log row, and file deletion. signIn runs a PKCE authorization-code flow through a
 * loopback listener, exchanges the code for tokens, and starts a session. A session is one
 * GoogleAuthorizedClient that the Drive and Sheets ApiClients share, so one token refresh serves
 * both. restoreSession rebuilds the session from the stored refresh token with an already-expired
 * access token, so the first request refreshes it. After each await, a step checks a weak lifetime
 * handle, so a coroutine that resumes after the service is destroyed stops with a StateError
 * instead of touching its members.
 */
#include "features/sync/data/google_drive_service.h"

#include "core/model/utf8.h"
#include "core/async/run_on.h"
#include "core/errors/app_error.h"
#include "core/platform/secure_random.h"
#include "features/library/domain/recording.h"
#include "features/sync/data/google_authorized_client.h"
#include "features/sync/data/loopback_redirect_listener.h"
#include "features/sync/data/multipart_upload_body.h"
#include "features/sync/data/windows_dpapi_token_store.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>

namespace corvanta {

namespace {

using Json = nlohmann::ordered_json;
using Fields = QList<QPair<QString, QString>>;

const QString notSignedIn = QStringLiteral("กรุณาเข้าสู่ระบบ Google ก่อนอัปโหลด");
const QString tokenExchangeFailed = QStringLiteral("Google token exchange ไม่สำเร็จ");
// The page the loopback listener serves to the browser once the redirect arrives.
const QByteArray redirectPage =
    QStringLiteral("<html><body><h2>ยืนยันตัวตนสำเร็จ</h2><p>กลับไปที่ Corvanta ได้เลย</p></body></html>").toUtf8();
const QString folderMimeType = QStringLiteral("application/vnd.google-apps.folder");
const QString spreadsheetMimeType = QStringLiteral("application/vnd.google-apps.spreadsheet");
const QString titleRowRange = QStringLiteral("Sheet1!A1");
const QByteArray jsonType = QByteArrayLiteral("application/json; charset=UTF-8");
// Cells are stored as sent: with USER_ENTERED a scanned code such as =IMAGE("…"&B2) would become
// a live formula in the shop's sheet, and a tracking number with leading zeros a number.
const QString rawValues = QStringLiteral("RAW");

// Joins name=value pairs with '&' in list order, percent-encoding each side. Only unreserved
// characters are kept, and a space becomes %20. For example, {("a","x y"),("b","1&2")} gives
// "a=x%20y&b=1%262". An empty list gives an empty array.
QByteArray encodeFields(const Fields& fields) {
    QByteArray text;
    for (const auto& [name, value] : fields) {
        if (!text.isEmpty()) text += '&';
        text += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return text;
}

// `root` + "/" + `path` (already escaped) + the query in the given order.
QUrl apiUrl(const QUrl& root, const QString& path, const Fields& query = {}) {
    // Built from encoded text so that escapes already in `path` are not encoded a second time.
    // Trailing slashes are stripped, so roots ".../drive/v3/" and ".../drive/v3" both give
    // ".../drive/v3/files".
    QByteArray text = root.toEncoded();
    while (text.endsWith('/')) text.chop(1);
    text += '/' + path.toUtf8();
    if (!query.isEmpty()) text += '?' + encodeFields(query);
    return QUrl::fromEncoded(text);
}

// Encodes every character except letters, digits and "-._~", so an id or range cannot add path
// segments. For example, "Sheet1!A1" becomes "Sheet1%21A1".
QString escaped(const QString& segment) {
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

// Compact JSON text; ordered_json keeps keys in the order they were written.
QByteArray jsonBody(const Json& value) {
    return QByteArray::fromStdString(value.dump());
}

// A body that is not a JSON object yields an empty object, so lookups return empty strings and the
// callers' own emptiness checks raise the error.
QJsonObject jsonObject(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// 32 random bytes, URL-safe Base64 without padding (43 characters): 256 bits for this sign-in
// only. Used for the state, the PKCE verifier and the redirect path.
QString freshSecret() {
    return base64Url(secureRandomBytes(32));
}

// PKCE S256: the authorization request carries only the digest of the verifier, so a code caught
// on its way back is useless to whoever caught it.
QString codeChallengeOf(const QString& verifier) {
    // The verifier is URL-safe Base64, so toLatin1 loses nothing. The 32-byte digest becomes 43
    // characters.
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

// Shortest text that reads back as the same double, with at least one digit after the point.
QString decimalText(double value) {
    // Fixed notation with no precision gives the shortest round-tripping digits. 400 characters
    // hold even the largest double (309 integer digits). For example, 2.0 gives "2", then "2.0",
    // and 0.25 stays "0.25".
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

QString searchQuery(const QString& name, const QString& mimeType) {
    // arg(a, b) substitutes both in one pass, so a "%2" inside the name is not replaced again.
    // Trashed files are left out so a deleted folder or sheet is not reused.
    return QStringLiteral("name = '%1' and mimeType = '%2' and trashed = false").arg(name, mimeType);
}

// Ten titles, in the same order as the values appendSheetRow writes; changing one list means
// changing the other. Built once on first call.
const QStringList& columnTitles() {
    static const QStringList titles{
        QStringLiteral("วันที่และเวลา"), QStringLiteral("ตำแหน่งไฟล์ในเครื่อง"), QStringLiteral("URL วิดีโอ"),
        QStringLiteral("ขนาดไฟล์ (bytes)"), QStringLiteral("เลข Order"), QStringLiteral("เลข Tracking"),
        QStringLiteral("ชื่อร้าน"), QStringLiteral("หมายเลขเครื่อง"), QStringLiteral("น้ำหนัก"),
        QStringLiteral("รับคืนสินค้า"),
    };
    return titles;
}

// The compressed copy when there is one, else the original.
QString uploadedPath(const Recording& recording) {
    // The compressed copy is used only when the status says compressed and a path is set;
    // otherwise the original is used.
    if (recording.compressionStatus == CompressionStatus::compressed && recording.compressedPath)
        return *recording.compressedPath;
    return recording.localPath;
}

} // namespace

// Sent space-joined in the authorization request, and used as the scope list when the token answer
// or restored session gives none.
QStringList GoogleDriveService::scopes() {
    return {QStringLiteral("https://www.googleapis.com/auth/drive.file"),
            QStringLiteral("https://www.googleapis.com/auth/spreadsheets")};
}

GoogleDriveService::GoogleDriveService(std::shared_ptr<WindowsDpapiTokenStore> tokenStore, Options options)
    : m_tokenStore(std::move(tokenStore)), m_options(std::move(options)) {}

GoogleDriveService::~GoogleDriveService() {
    // The lifetime handle is dropped first, so any coroutine resuming later sees it expired. The
    // pending sign-in, if its listener still exists, is cancelled, and running requests are
    // aborted.
    m_lifetime.reset();
    if (m_pendingSignIn) m_pendingSignIn->cancel(QStringLiteral("The Google service was closed."));
    closeSession();
}

void GoogleDriveService::ensureAlive(const std::weak_ptr<void>& lifetime) {
    // Takes the handle captured before an await; expired means the service was destroyed
    // meanwhile.
    if (lifetime.expired()) throw StateError(QStringLiteral("The Google service was closed."));
}

// --- Session ---

void GoogleDriveService::startSession(const GoogleCredentials& credentials) {
    // Each session gets its own network manager, owned by the client. Drive and Sheets point at
    // the same client with different roots.
    GoogleOAuthClient identity{m_options.clientId, m_options.clientSecret, m_options.tokenEndpoint};
    m_client = std::make_shared<GoogleAuthorizedClient>(std::move(identity), credentials,
                                                        std::make_unique<QNetworkAccessManager>());
    m_drive = ApiClient{m_client, m_options.driveApi};
    m_sheets = ApiClient{m_client, m_options.sheetsApi};
}

void GoogleDriveService::closeSession() {
    // Closing aborts running requests. Coroutines still holding ApiClient copies keep the client
    // object alive, but it refuses new requests.
    if (m_client) m_client->close();
    m_client.reset();
    m_drive = {};
    m_sheets = {};
}

QCoro::Task<> GoogleDriveService::close() {
    closeSession();
    co_return;
}

void GoogleDriveService::checkEndpoints() const {
    // All five endpoints are checked before any request; the first failing one raises.
    for (const QUrl* url : {&m_options.authEndpoint, &m_options.tokenEndpoint, &m_options.driveApi,
                            &m_options.uploadApi, &m_options.sheetsApi}) {
        requireSecureEndpoint(*url);
    }
}

QCoro::Task<> GoogleDriveService::signIn() {
    // Any earlier session is dropped before the browser opens. `store` copies the shared pointer
    // so the token store outlives the await even if the service does not. The token is written
    // only after the session starts. If the spreadsheet step fails, the session and the stored
    // token both remain.
    co_await close();
    checkEndpoints();
    const auto alive = lifetime();
    const GoogleCredentials credentials = co_await requestPersistentCredentials();
    ensureAlive(alive);
    startSession(credentials);
    auto store = m_tokenStore;
    co_await store->write(credentials.refreshToken);
    ensureAlive(alive);
    co_await getOrCreateSpreadsheet();
}

QCoro::Task<GoogleCredentials> GoogleDriveService::requestPersistentCredentials() {
    // Without a configured client id, the sign-in fails before any listener or browser is started.
    if (m_options.clientId.isEmpty())
        throw StateError(QStringLiteral("ยังไม่ได้ตั้งค่า Google OAuth client ของเครื่องนี้ ([google] client_id ใน corvanta.conf)"));
    const QString state = freshSecret();
    const QString verifier = freshSecret();
    // The address names 127.0.0.1, where the listener is, not "localhost", which the browser may
    // send to [::1] where any local program can listen on the same port. The path is
    // unguessable, and only a request carrying it and the state is taken.
    const QString redirectPath = QLatin1Char('/') + freshSecret();
    // Closer is declared after the unique_ptr, so it is destroyed first: the listener is closed
    // before it is deleted, on return and on throw alike.
    auto listener = std::make_unique<LoopbackRedirectListener>(redirectPage, redirectPath, state);
    // Whatever happens below, the listener is closed before the result or failure moves on.
    struct Closer {
        LoopbackRedirectListener* listener;
        ~Closer() { listener->close(); }
    } closer{listener.get()};
    listener->listen();
    // A QPointer, so the destructor can cancel the wait and see null once this frame has deleted
    // the listener.
    m_pendingSignIn = listener.get();
    const auto alive = lifetime();
    // The port is known only after listen(). The exchange below must send this exact same string.
    const QString redirectUri = QStringLiteral("http://127.0.0.1:") + QString::number(listener->port()) + redirectPath;
    // access_type=offline together with prompt=consent asks Google for a refresh token; without
    // one, the check below fails the sign-in.
    const Fields authorization{
        {QStringLiteral("client_id"), m_options.clientId},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), scopes().join(QLatin1Char(' '))},
        {QStringLiteral("access_type"), QStringLiteral("offline")},
        {QStringLiteral("prompt"), QStringLiteral("consent")},
        {QStringLiteral("state"), state},
        {QStringLiteral("code_challenge"), codeChallengeOf(verifier)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
    };
    QUrl address = m_options.authEndpoint;
    // The text is already percent-encoded; StrictMode takes it as given.
    address.setQuery(QString::fromLatin1(encodeFields(authorization)), QUrl::StrictMode);
    // An unset or failing browser opener ends the sign-in here; Closer still closes the listener.
    if (!m_options.openBrowser || !m_options.openBrowser(address))
        throw AppError(QStringLiteral("ไม่สามารถเปิดเบราว์เซอร์เพื่อเข้าสู่ระบบ Google ได้"));

    const QUrlQuery redirect =
        co_await listener->waitForRedirect(m_options.signInTimeout, QStringLiteral("หมดเวลารอการเข้าสู่ระบบ Google"));
    // A service destroyed during the wait stops the flow before the answer is read.
    ensureAlive(alive);
    if (redirect.hasQueryItem(QStringLiteral("error"))) {
        throw AppError(QStringLiteral("Google ปฏิเสธการเข้าสู่ระบบ: ") +
                       redirect.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded));
    }
    const QString code = redirect.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // A missing code, or a state that differs from this sign-in's, is refused. A redirect not
    // started by this sign-in therefore yields no exchange.
    if (code.isEmpty() || !redirect.hasQueryItem(QStringLiteral("state")) ||
        redirect.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state) {
        throw AppError(QStringLiteral("Google ไม่ส่งรหัสยืนยันกลับมา"));
    }

    // A local manager, since no session exists yet; it lives in the coroutine frame until the
    // exchange finishes.
    QNetworkAccessManager http;
    const Fields exchange{
        {QStringLiteral("client_id"), m_options.clientId},
        {QStringLiteral("client_secret"), m_options.clientSecret},
        {QStringLiteral("code"), code},
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("code_verifier"), verifier},
    };
    const HttpAnswer answer = co_await postForm(http, m_options.tokenEndpoint, exchange);
    ensureAlive(alive);
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    // A non-JSON answer fails with the generic text whatever its status. A JSON answer outside 2xx
    // fails with Google's own error text.
    if (!document.isObject()) throw HttpError(tokenExchangeFailed, answer.status);
    const QJsonObject object = document.object();
    if (answer.status < 200 || answer.status > 299) throw HttpError(oauthErrorText(answer.body, tokenExchangeFailed), answer.status);

    GoogleCredentials credentials;
    credentials.refreshToken = object.value(QStringLiteral("refresh_token")).toString();
    if (credentials.refreshToken.isEmpty())
        throw AppError(QStringLiteral("Google ไม่ส่ง refresh token กลับมา กรุณายืนยันสิทธิ์อีกครั้ง"));
    const QJsonValue expiresIn = object.value(QStringLiteral("expires_in"));
    // Missing or non-numeric expires_in counts as 3600. A fraction is truncated, so 3599.9 becomes
    // 3599 seconds.
    const qint64 seconds = expiresIn.isDouble() ? static_cast<qint64>(expiresIn.toDouble()) : 3600;
    credentials.tokenType = object.value(QStringLiteral("token_type")).toString(QStringLiteral("Bearer"));
    credentials.accessToken = object.value(QStringLiteral("access_token")).toString();
    if (credentials.accessToken.isEmpty()) throw HttpError(tokenExchangeFailed, answer.status);
    // Counted from when the answer arrived, so the expiry never lies later than Google's.
    credentials.expiry = QDateTime::currentDateTimeUtc().addSecs(seconds);
    const QJsonValue scope = object.value(QStringLiteral("scope"));
    // The granted scopes are space-separated; without the field, the requested ones are assumed.
    credentials.scopes = scope.isString() ? scope.toString().split(QLatin1Char(' ')) : scopes();
    co_return credentials;
}

// Exceptions from checkEndpoints and from reading the store propagate. Any std::exception from the
// refresh or the spreadsheet lookup turns into false instead.
QCoro::Task<bool> GoogleDriveService::restoreSession() {
    checkEndpoints();
    auto store = m_tokenStore;
    const auto alive = lifetime();
    const std::optional<QString> refreshToken = co_await store->read();
    if (!refreshToken || alive.expired()) co_return false;
    try {
        GoogleCredentials credentials;
        // Already past expiry, so the first request (the spreadsheet search) refreshes the empty
        // access token first.
        credentials.expiry = QDateTime::currentDateTimeUtc().addSecs(-60);
        credentials.refreshToken = *refreshToken;
        credentials.scopes = scopes();
        startSession(credentials);
        co_await getOrCreateSpreadsheet();
        co_return true;
    } catch (const std::exception&) {
    }
    // The stored token stays: the next start tries again.
    if (alive.expired()) co_return false;
    // Outside the catch because a coroutine cannot await in a handler. Skipped when the service is
    // gone, since its members are then destroyed.
    closeSession();
    co_return false;
}

QCoro::Task<QString> GoogleDriveService::currentUserEmail() {
    const ApiClient drive = requireDrive();
    // fields limits the answer to the email address.
    const Fields query{{QStringLiteral("fields"), QStringLiteral("user(emailAddress)")}};
    const QByteArray body = co_await drive.http->send("GET", apiUrl(drive.root, QStringLiteral("about"), query));
    const QString email =
        jsonObject(body).value(QStringLiteral("user")).toObject().value(QStringLiteral("emailAddress")).toString();
    if (email.isEmpty()) throw AppError(QStringLiteral("ไม่สามารถอ่านอีเมลบัญชี Google ที่เข้าสู่ระบบได้"));
    // Lower-cased so addresses compare regardless of the case Google returns.
    co_return email.toLower();
}

QCoro::Task<> GoogleDriveService::signOut() {
    // The session is closed before the stored token is cleared, so no running request keeps using
    // it.
    co_await close();
    auto store = m_tokenStore;
    co_await store->clear();
}

// --- Drive and Sheets ---

GoogleDriveService::ApiClient GoogleDriveService::requireDrive() const {
    // Returns a copy: the shared pointer keeps the client alive across the caller's awaits even if
    // the session is closed meanwhile.
    if (!m_drive.http) throw StateError(notSignedIn);
    return m_drive;
}

GoogleDriveService::ApiClient GoogleDriveService::requireSheets() const {
    if (!m_sheets.http) throw StateError(notSignedIn);
    return m_sheets;
}

QCoro::Task<QString> GoogleDriveService::findFile(ApiClient drive, QString query) {
    const Fields fields{
        {QStringLiteral("q"), query},
        {QStringLiteral("spaces"), QStringLiteral("drive")},
        {QStringLiteral("fields"), QStringLiteral("files(id)")},
    };
    const QByteArray body = co_await drive.http->send("GET", apiUrl(drive.root, QStringLiteral("files"), fields));
    const QJsonArray files = jsonObject(body).value(QStringLiteral("files")).toArray();
    // Empty when nothing matches. With several matches, the first in Drive's answer order is used.
    co_return files.isEmpty() ? QString() : files.first().toObject().value(QStringLiteral("id")).toString();
}

QCoro::Task<QString> GoogleDriveService::getOrCreateFolder() {
    const ApiClient drive = requireDrive();
    const QString found = co_await findFile(drive, searchQuery(folderName, folderMimeType));
    if (!found.isEmpty()) co_return found;
    // Without parents, the folder is created at the top of the account's Drive.
    const Json metadata{{"mimeType", utf8(folderMimeType)}, {"name", utf8(folderName)}};
    const Fields query{{QStringLiteral("fields"), QStringLiteral("id")}};
    const QByteArray body =
        co_await drive.http->send("POST", apiUrl(drive.root, QStringLiteral("files"), query), jsonType, jsonBody(metadata));
    const QString id = jsonObject(body).value(QStringLiteral("id")).toString();
    if (id.isEmpty()) throw AppError(QStringLiteral("สร้างโฟลเดอร์ Google Drive ไม่สำเร็จ"));
    co_return id;
}

QCoro::Task<QString> GoogleDriveService::getOrCreateSpreadsheet() {
    const ApiClient drive = requireDrive();
    const ApiClient sheets = requireSheets();
    const QString found = co_await findFile(drive, searchQuery(spreadsheetName, spreadsheetMimeType));
    // An existing sheet is reused as it is; the title row is written only into a sheet created
    // here.
    if (!found.isEmpty()) co_return found;
    const Json create{{"properties", {{"title", utf8(spreadsheetName)}}}};
    const QByteArray created =
        co_await sheets.http->send("POST", apiUrl(sheets.root, QStringLiteral("spreadsheets")), jsonType, jsonBody(create));
    const QString id = jsonObject(created).value(QStringLiteral("spreadsheetId")).toString();
    if (id.isEmpty()) throw AppError(QStringLiteral("สร้าง Google Sheet ไม่สำเร็จ"));
    Json titles = Json::array();
    for (const QString& title : columnTitles()) titles.push_back(utf8(title));
    const Json row{{"values", Json::array({titles})}};
    // Writes the ten titles as one row starting at A1; RAW keeps them as text.
    const QString path = QStringLiteral("spreadsheets/%1/values/%2").arg(escaped(id), escaped(titleRowRange));
    const Fields query{{QStringLiteral("valueInputOption"), rawValues}};
    co_await sheets.http->send("PUT", apiUrl(sheets.root, path, query), jsonType, jsonBody(row));
    co_return id;
}

QCoro::Task<> GoogleDriveService::appendSheetRow(Recording recording, QString shopName, QString stationName,
                                                 qint64 size, QString link) {
    const auto alive = lifetime();
    // Looked up on every row, so a sheet deleted or trashed meanwhile is recreated.
    const QString spreadsheetId = co_await getOrCreateSpreadsheet();
    ensureAlive(alive);
    const ApiClient sheets = requireSheets();
    QString weight;
    // For example, 1.5 with no unit gives "1.5 kg", and 2 with unit "g" gives "2.0 g". Without a
    // weight, the cell is empty.
    if (recording.weightValue) {
        weight = decimalText(*recording.weightValue) + QLatin1Char(' ') +
                 recording.weightUnit.value_or(QStringLiteral("kg"));
    }
    // Same order as columnTitles. The size goes as a JSON number and every other cell as text.
    Json values = Json::array({
        utf8(toIsoLocalText(recording.finishedAt.toLocalTime())),
        utf8(uploadedPath(recording)),
        utf8(link),
        size,
        utf8(recording.orderNumber.value_or(QString())),
        utf8(recording.trackingNumber),
        utf8(shopName),
        utf8(stationName),
        utf8(weight),
        utf8(recording.isReturnedProduct ? QStringLiteral("ใช่") : QStringLiteral("ไม่ใช่")),
    });
    const Json row{{"values", Json::array({values})}};
    // Appending to the A1 range lets Sheets place the row after the table's last row.
    const QString path =
        QStringLiteral("spreadsheets/%1/values/%2:append").arg(escaped(spreadsheetId), escaped(titleRowRange));
    const Fields query{{QStringLiteral("valueInputOption"), rawValues}};
    co_await sheets.http->send("POST", apiUrl(sheets.root, path, query), jsonType, jsonBody(row));
}

QCoro::Task<GoogleDriveUploadResult> GoogleDriveService::uploadRecording(Recording recording, QString shopName,
                                                                         QString stationName,
                                                                         std::function<void(double)> progress) {
    const ApiClient drive = requireDrive();
    const auto alive = lifetime();
    const QString path = uploadedPath(recording);
    // File checks run off the calling thread. A missing file or a non-file fails before any
    // request.
    auto probe = runInBackground([path]() -> std::optional<qint64> {
        const QFileInfo info(path);
        if (!info.isFile()) return std::nullopt;
        return info.size();
    });
    if (!(co_await std::move(probe))) throw FileSystemError(QStringLiteral("ไม่พบไฟล์วิดีโอสำหรับอัปโหลด"), path);
    ensureAlive(alive);
    const QString folderId = co_await getOrCreateFolder();
    // The size is read right before sending: the request carries it as its exact length.
    auto sizeOf = runInBackground([path] { return QFileInfo(path).size(); });
    const qint64 size = co_await std::move(sizeOf);
    ensureAlive(alive);

    const Json metadata{
        {"name", utf8(recording.fileName)},
        {"parents", Json::array({utf8(folderId)})},
        {"description", utf8(QStringLiteral("Corvanta:") + recording.uuid)},
    };
    // 128 random bits in hex after a fixed prefix. The numbers are not zero-padded, so the length
    // varies. The boundary separates the parts of the body.
    const QByteArray boundary = "corvanta_" + QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
                                QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    // Metadata part first, then the media part's header. The file bytes go between head and tail,
    // and the tail closes the body.
    const QByteArray head = "--" + boundary + "\r\nContent-Type: " + jsonType + "\r\n\r\n" + jsonBody(metadata) +
                            "\r\n--" + boundary + "\r\nContent-Type: application/octet-stream\r\n\r\n";
    const QByteArray tail = "\r\n--" + boundary + "--\r\n";
    MultipartUploadBody body(head, path, size, tail, m_options.uploadChunkSize, progress);
    if (!body.open(QIODevice::ReadOnly)) throw FileSystemError(body.errorString(), path);
    const Fields query{
        {QStringLiteral("fields"), QStringLiteral("id,webViewLink")},
        {QStringLiteral("uploadType"), QStringLiteral("multipart")},
    };
    // Uploads go to the upload root, not the Drive API root. The length given is the body's full
    // size.
    const QByteArray answer = co_await drive.http->sendStreamed(
        "POST", apiUrl(m_options.uploadApi, QStringLiteral("files"), query),
        "multipart/related; boundary=" + boundary, &body, body.size());
    const QJsonObject uploaded = jsonObject(answer);
    const QString fileId = uploaded.value(QStringLiteral("id")).toString();
    if (fileId.isEmpty()) throw AppError(QStringLiteral("Google Drive ไม่ส่งรหัสไฟล์กลับมา"));
    QString link = uploaded.value(QStringLiteral("webViewLink")).toString();
    // Without webViewLink in the answer, a viewing address is built from the file id.
    if (link.isEmpty()) link = QStringLiteral("https://drive.google.com/file/d/%1/view").arg(fileId);

    // Anyone holding the link can view the file.
    const Json permission{{"role", "reader"}, {"type", "anyone"}};
    try {
        co_await drive.http->send("POST", apiUrl(drive.root, QStringLiteral("files/%1/permissions").arg(escaped(fileId))),
                                  jsonType, jsonBody(permission));
    } catch (const HttpError& error) {
        // Drive refused to share: the file stays private to the account and the upload stands.
        if (error.statusCode() == 0) throw;
    }
    ensureAlive(alive);
    // A failure here fails the call even though the file is already in Drive.
    co_await appendSheetRow(recording, shopName, stationName, size, link);
    // Completion is reported only after the log row is written.
    if (progress) progress(1.0);
    co_return GoogleDriveUploadResult{fileId, link, link};
}

QCoro::Task<> GoogleDriveService::deleteDriveFile(QString fileId) {
    const ApiClient drive = requireDrive();
    // The id is escaped so it cannot change the path.
    co_await drive.http->send("DELETE", apiUrl(drive.root, QStringLiteral("files/") + escaped(fileId)));
}

} // namespace corvanta
