/*
 * Registers the settings store, the start-up settings and the settings controller. The first two
 * have no factory and must be overridden before anything reads them. The controller is given a
 * schedule applier that reaches the auto-delete service through the container on each call.
 */
#include "app/wiring/settings_providers.h"

#include "features/library/domain/recording_auto_delete_service.h"
#include "app/wiring/core_providers.h"
#include "app/wiring/library_providers.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/domain/settings_controller.h"

namespace corvanta {

// A null factory with a message: reading either entry before it has been overridden reports that
// message instead of building anything.
const Provider<SettingsRepository> settingsRepositoryProvider{
    "settingsRepositoryProvider", nullptr, "SettingsRepository provider must be overridden during bootstrap."};
const Provider<AppSettings> initialSettingsProvider{"initialSettingsProvider", nullptr,
                                                    "Initial settings must be injected during bootstrap."};

const Provider<SettingsController> settingsControllerProvider{
    "settingsControllerProvider", [](ServiceContainer& c) {
        // Every settings change but compression re-plans the daily clean-up.
        SettingsController::ScheduleApplier applySchedule = [&c](const AppSettings& settings) {
            // The auto-delete service is read inside the lambda on each call, not when the
            // controller is made. It is therefore created on the first apply rather than with the
            // controller; `c` is captured by reference.
            return c.read(recordingAutoDeleteServiceProvider).applySettings(settings);
        };
        return std::make_shared<SettingsController>(c.read(settingsRepositoryProvider), c.read(initialSettingsProvider),
                                                    std::move(applySchedule), stationJournalIfSet(c));
    }};

} // namespace corvanta
