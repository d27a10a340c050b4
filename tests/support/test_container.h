#pragma once

#include "core/container/service_container.h"
#include "core/platform/installation_config.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/domain/app_settings.h"
#include "support/temp_profile.h"

#include <memory>

namespace corvanta {
class AppDatabase;
class AppLogger;
class Clock;
} // namespace corvanta

namespace corvanta::test {

// Settings kept in memory; counts the writes.
class MemorySettingsRepository final : public SettingsRepository {
public:
    QCoro::Task<AppSettings> load() override { co_return stored; }
    QCoro::Task<AppSettings> save(AppSettings settings) override {
        ++saves;
        stored = settings;
        co_return settings;
    }

    AppSettings stored;
    int saves = 0;
};

// The container a started program would have, over `profile`, without the window: a quiet logger
// that keeps what was logged, the library database opened, settings kept in memory. The one place
// tests and the bench build containers; `overrides` adds or replaces entries (fakes).
struct TestContainer {
    struct Setup {
        AppSettings settings;
        InstallationConfig config = simulatedCamera();
        // None: the system clock.
        std::shared_ptr<Clock> clock;
        ServiceContainer::Overrides overrides;
    };

    TestContainer(const TempProfile& profile, Setup setup);
    ~TestContainer();
    TestContainer(const TestContainer&) = delete;
    TestContainer& operator=(const TestContainer&) = delete;

    // Runs the container's disposal (once); the destructor does it when a test has not.
    void shutdown();

    [[nodiscard]] static InstallationConfig simulatedCamera();

    std::shared_ptr<AppLogger> logger;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<MemorySettingsRepository> settingsRepository;
    std::unique_ptr<ServiceContainer> container;
};

} // namespace corvanta::test
