#pragma once

#include "features/settings/domain/settings_page.h"

#include <QWidget>

class QComboBox;
class QLabel;

namespace corvanta {

class SettingsController;
class SwitchRow;
struct AppSettings;

// The automatic deletion tab: on/off, how old a clip must be, and the daily time of the pass.
class VideoAutoDeleteSettingsTab final : public QWidget {
    Q_OBJECT
public:
    explicit VideoAutoDeleteSettingsTab(SettingsController& settings, QWidget* parent = nullptr);

    [[nodiscard]] SwitchRow* enabledRow() const { return m_enabled; }
    [[nodiscard]] QComboBox* retentionBox() const { return m_retention; }
    [[nodiscard]] QComboBox* hourBox() const { return m_hour; }
    [[nodiscard]] QComboBox* minuteBox() const { return m_minute; }
    [[nodiscard]] QString summary() const;

    [[nodiscard]] static QString summaryFor(const AppSettings& settings);

private:
    void render();

    SettingsController& m_settings;
    SwitchRow* m_enabled = nullptr;
    QComboBox* m_retention = nullptr;
    QComboBox* m_hour = nullptr;
    QComboBox* m_minute = nullptr;
    QLabel* m_summary = nullptr;
};

// The page as the settings screen hosts it.
[[nodiscard]] SettingsPage autoDeleteSettingsPage(SettingsController& settings);

} // namespace corvanta
