/*
 * Wires the Google client and the sync controller. The client is built over a refresh-token store
 * that keeps its data in the preferences store through the platform's data protection, with
 * options taken from the installation configuration. Disposal awaits the client's `close()`
 * through a weak pointer. The sync controller shares ownership of all its collaborators, and
 * reading it makes the Google client as well.
 */
#include "app/wiring/sync_providers.h"

#include "core/platform/data_protection.h"
#include "core/platform/desktop_shell.h"
#include "core/platform/installation_config.h"
#include "app/wiring/auth_providers.h"
#include "app/wiring/core_providers.h"
#include "app/wiring/library_providers.h"
#include "app/wiring/settings_providers.h"
#include "features/sync/data/google_drive_service.h"
#include "features/sync/data/windows_dpapi_token_store.h"
#include "features/sync/domain/sync_controller.h"

#include <QUrl>

namespace corvanta {

// Copies the installation's client id and secret unchanged. Each endpoint string is turned into a
// QUrl without further checks here. Every browser open builds a temporary DesktopShell and asks it
// to open the URL.
GoogleDriveService::Options googleOptionsFrom(const InstallationConfig& config) {
    GoogleDriveService::Options options;
    options.clientId = config.googleClientId;
    options.clientSecret = config.googleClientSecret;
    options.authEndpoint = QUrl(config.googleAuthEndpoint);
    options.tokenEndpoint = QUrl(config.googleTokenEndpoint);
    options.driveApi = QUrl(config.googleDriveApi);
    options.uploadApi = QUrl(config.googleUploadApi);
    options.sheetsApi = QUrl(config.googleSheetsApi);
    options.openBrowser = [](const QUrl& url) { return DesktopShell().openUrl(url); };
    return options;
}

const Provider<GoogleDriveService> googleDriveServiceProvider{
    "googleDriveServiceProvider", [](ServiceContainer& c) {
        // The store is moved into the service, which becomes its only owner here.
        auto store = std::make_shared<WindowsDpapiTokenStore>(c.readShared(preferencesStoreProvider),
                                                              DataProtection::createForPlatform());
        auto service = std::make_shared<GoogleDriveService>(std::move(store), googleOptionsFrom(c.read(installationConfigProvider)));
        // Only a weak pointer is held, so a client already released makes the hook a no-op.
        c.onDispose(googleDriveServiceProvider, [weak = std::weak_ptr<GoogleDriveService>(service)]() -> QCoro::Task<> {
            if (auto alive = weak.lock()) co_await alive->close();
        });
        return service;
    }};

const Provider<SyncController> syncControllerProvider{
    "syncControllerProvider", [](ServiceContainer& c) {
        // Every collaborator is a `readShared` pointer, so each one stays alive as long as the
        // controller does.
        return std::make_shared<SyncController>(SyncController::Collaborators{
            .google = c.readShared(googleDriveServiceProvider),
            .repository = c.readShared(recordingRepositoryProvider),
            .auth = c.readShared(authControllerProvider),
            .settings = c.readShared(settingsControllerProvider),
            .clock = c.readShared(clockProvider),
            .logger = c.readShared(appLoggerProvider),
            .recordingsChanged = recordingsChangedNotice(c),
        });
    }};

} // namespace corvanta
