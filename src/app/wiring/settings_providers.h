#pragma once

#include "core/container/service_container.h"

namespace corvanta {

class SettingsRepository;
struct AppSettings;
class SettingsController;

// Start-up values: the settings store over the preferences store, and the settings read at start.
extern const Provider<SettingsRepository> settingsRepositoryProvider;
extern const Provider<AppSettings> initialSettingsProvider;

extern const Provider<SettingsController> settingsControllerProvider;

} // namespace corvanta
