#pragma once

#include "features/settings/domain/app_settings.h"

#include <QCoroTask>

#include <memory>

namespace corvanta {

class AppLogger;
class PreferencesStore;

class SettingsRepository {
public:
    virtual ~SettingsRepository() = default;
    // Never fails: the defaults when nothing valid is stored.
    [[nodiscard]] virtual QCoro::Task<AppSettings> load() = 0;
    // Finishes once the record is written; returns it.
    [[nodiscard]] virtual QCoro::Task<AppSettings> save(AppSettings settings) = 0;
};

// The settings as one compact JSON text under the preferences key `app_settings`.
class SharedPreferencesSettingsRepository final : public SettingsRepository {
public:
    static constexpr auto storageKey = "app_settings";

    SharedPreferencesSettingsRepository(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<AppLogger> logger);

    [[nodiscard]] QCoro::Task<AppSettings> load() override;
    [[nodiscard]] QCoro::Task<AppSettings> save(AppSettings settings) override;

    // The record a stored text stands for; throws on anything unreadable.
    [[nodiscard]] static AppSettings decode(const QString& text);

private:
    std::shared_ptr<PreferencesStore> m_preferences;
    std::shared_ptr<AppLogger> m_logger;
};

} // namespace corvanta
