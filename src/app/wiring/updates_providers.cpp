#include "app/wiring/updates_providers.h"

#include "core/platform/app_folders.h"
#include "core/platform/installation_config.h"
#include "app/wiring/core_providers.h"
#include "features/updates/data/http_update_service.h"

namespace corvanta {

const Provider<UpdateService> updateServiceProvider{
    "updateServiceProvider", [](ServiceContainer& c) -> std::shared_ptr<UpdateService> {
        return std::make_shared<HttpUpdateService>(HttpUpdateService::Options{
            .manifestUrl = c.read(installationConfigProvider).updateManifestUrl,
            .publicKeys = c.read(installationConfigProvider).updatePublicKeys,
            .currentVersion = QStringLiteral(CORVANTA_VERSION),
            // Per user and private: the shared temporary folder would let another account
            // prepare the folder or swap the installer.
            .stagingFolder = c.read(appFoldersProvider).applicationSupport + QStringLiteral("/updates"),
            .preferences = c.readShared(preferencesStoreProvider),
        });
    }};

} // namespace corvanta
