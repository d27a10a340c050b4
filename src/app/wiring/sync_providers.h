#pragma once

#include "core/container/service_container.h"
#include "features/sync/data/google_drive_service.h"

namespace corvanta {

struct InstallationConfig;
class SyncController;

// The Google client over the protected refresh-token store; its session is closed (the stored
// token kept) when the container disposes the entry.
extern const Provider<GoogleDriveService> googleDriveServiceProvider;
// The sync screen's controller; made when the screen is first shown, which starts the session
// restore then rather than at program start.
extern const Provider<SyncController> syncControllerProvider;

// The service's endpoints and OAuth client from the installation's `[google]` keys; the browser
// is the desktop's default one.
[[nodiscard]] GoogleDriveService::Options googleOptionsFrom(const InstallationConfig& config);

} // namespace corvanta
