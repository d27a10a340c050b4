#include "features/settings/data/settings_repository.h"

#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "core/platform/preferences_store.h"

#include <nlohmann/json.hpp>

namespace corvanta {

SharedPreferencesSettingsRepository::SharedPreferencesSettingsRepository(std::shared_ptr<PreferencesStore> preferences,
                                                                         std::shared_ptr<AppLogger> logger)
    : m_preferences(std::move(preferences)), m_logger(std::move(logger)) {}

AppSettings SharedPreferencesSettingsRepository::decode(const QString& text) {
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(text.toStdString());
    } catch (const nlohmann::json::exception& e) {
        throw FormatError(QStringLiteral("Stored settings are not valid JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    return AppSettings::fromJson(json);
}

QCoro::Task<AppSettings> SharedPreferencesSettingsRepository::load() {
    const auto stored = m_preferences->getString(QLatin1String(storageKey));
    if (!stored) co_return defaultAppSettings();
    try {
        co_return decode(*stored);
    } catch (const std::exception& e) {
        // The stored text stays as it is until the next save replaces it.
        m_logger->error(e);
        co_return defaultAppSettings();
    }
}

QCoro::Task<AppSettings> SharedPreferencesSettingsRepository::save(AppSettings settings) {
    // Handed to the store before the first suspension, so saves reach the file in call order.
    auto write = m_preferences->setString(QLatin1String(storageKey), settings.toJsonText());
    // The repository may be gone when the write finishes (the program closing): keep what the
    // rest of this step uses, never `this`.
    auto logger = m_logger;
    co_await std::move(write);
    logger->info(QStringLiteral("Settings saved"));
    co_return settings;
}

} // namespace corvanta
