#pragma once

#include "features/record/presentation/camera_settings_tab.h"
#include "features/record/presentation/record_screen.h"
#include "features/library/presentation/recordings_screen.h"
#include "features/settings/domain/settings_page.h"
#include "features/sync/presentation/sync_screen.h"

#include <memory>
#include <vector>

namespace corvanta {

class DesktopShell;
class ServiceContainer;

// What each screen is built over, taken from the container: the one place screens meet it.
[[nodiscard]] RecordScreen::Services recordScreenServices(ServiceContainer& container);
[[nodiscard]] RecordingsScreen::Services recordingsScreenServices(ServiceContainer& container);
[[nodiscard]] SyncServices syncScreenServices(ServiceContainer& container, std::shared_ptr<DesktopShell> shell);
[[nodiscard]] CameraSettingsTab::Services cameraSettingsTabServices(ServiceContainer& container);

// The settings screen's pages, in their order on the screen; each feature offers its own.
[[nodiscard]] std::vector<SettingsPage> settingsPages(ServiceContainer& container);

} // namespace corvanta
