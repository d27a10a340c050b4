#pragma once

#include "features/sync/domain/google_drive_upload_result.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace corvanta {

class GoogleAuthorizedClient;
class LoopbackRedirectListener;
class WindowsDpapiTokenStore;
struct GoogleCredentials;
struct Recording;

// The station's Google client: sign-in with the browser, the session restored from the stored
// refresh token, uploads into the Drive folder with a log row in the spreadsheet, and deletion.
// Everything fails with an AppError carrying the operator's message; it never shows anything.
class GoogleDriveService final {
public:
    struct Options {
        QString clientId;
        QString clientSecret;
        QUrl authEndpoint;  // …/o/oauth2/v2/auth
        QUrl tokenEndpoint; // …/token
        QUrl driveApi;      // …/drive/v3
        QUrl uploadApi;     // …/upload/drive/v3
        QUrl sheetsApi;     // …/v4
        // Opens the authorization address in the browser; false when it could not.
        std::function<bool(const QUrl&)> openBrowser;
        std::chrono::milliseconds signInTimeout = std::chrono::seconds(180);
        qint64 uploadChunkSize = 64 * 1024;
    };

    static inline const QString folderName = QStringLiteral("Corvanta Packing Videos");
    static inline const QString spreadsheetName = QStringLiteral("Corvanta Packing Video Log");
    [[nodiscard]] static QStringList scopes();

    GoogleDriveService(std::shared_ptr<WindowsDpapiTokenStore> tokenStore, Options options);
    ~GoogleDriveService();

    [[nodiscard]] bool isSignedIn() const { return m_client != nullptr; }

    // --- Session ---
    [[nodiscard]] QCoro::Task<> signIn();
    // True when the stored refresh token gave a working session; false without one or when it did
    // not work (the token stays stored). Fails, before any request, when an endpoint of the
    // configuration is not HTTPS, and with a ProtectionUnavailableError, keeping the stored token,
    // when the secret store cannot be used right now.
    [[nodiscard]] QCoro::Task<bool> restoreSession();
    [[nodiscard]] QCoro::Task<QString> currentUserEmail();
    [[nodiscard]] QCoro::Task<> signOut();
    // Drops the session; the stored refresh token stays.
    [[nodiscard]] QCoro::Task<> close();

    // --- Drive and Sheets ---
    [[nodiscard]] QCoro::Task<GoogleDriveUploadResult> uploadRecording(Recording recording, QString shopName,
                                                                       QString stationName,
                                                                       std::function<void(double)> progress);
    [[nodiscard]] QCoro::Task<> deleteDriveFile(QString fileId);

private:
    // The Drive or Sheets client: the authorized client and the API root its paths hang off.
    struct ApiClient {
        std::shared_ptr<GoogleAuthorizedClient> http;
        QUrl root;
    };

    [[nodiscard]] QCoro::Task<GoogleCredentials> requestPersistentCredentials();
    // Every configured endpoint is HTTPS, or on a loopback host; else an AppError naming it.
    void checkEndpoints() const;
    void startSession(const GoogleCredentials& credentials);
    void closeSession();
    [[nodiscard]] ApiClient requireDrive() const;
    [[nodiscard]] ApiClient requireSheets() const;
    [[nodiscard]] QCoro::Task<QString> getOrCreateFolder();
    [[nodiscard]] QCoro::Task<QString> getOrCreateSpreadsheet();
    [[nodiscard]] QCoro::Task<QString> findFile(ApiClient drive, QString query);
    [[nodiscard]] QCoro::Task<> appendSheetRow(Recording recording, QString shopName, QString stationName,
                                               qint64 size, QString link);

    // Expires with the service: a step resuming after the service has gone stops there.
    [[nodiscard]] std::weak_ptr<void> lifetime() const { return m_lifetime; }
    static void ensureAlive(const std::weak_ptr<void>& lifetime);

    std::shared_ptr<void> m_lifetime = std::make_shared<int>(0);
    QPointer<LoopbackRedirectListener> m_pendingSignIn;
    std::shared_ptr<GoogleAuthorizedClient> m_client;
    ApiClient m_drive;
    ApiClient m_sheets;
    std::shared_ptr<WindowsDpapiTokenStore> m_tokenStore;
    Options m_options;
};

} // namespace corvanta
