#pragma once

#include "features/settings/domain/settings_page.h"

#include <QWidget>

class QComboBox;
class QGridLayout;

namespace corvanta {

class SettingsController;
class SwitchRow;
struct CompressionSettings;

// The compression tab: the choices every compression batch uses, each saved at once.
class CompressionSettingsTab final : public QWidget {
    Q_OBJECT
public:
    explicit CompressionSettingsTab(SettingsController& settings, QWidget* parent = nullptr);

    [[nodiscard]] QComboBox* targetSizeBox() const { return m_targetSize; }
    [[nodiscard]] QComboBox* resolutionBox() const { return m_resolution; }
    [[nodiscard]] QComboBox* presetBox() const { return m_preset; }
    [[nodiscard]] QComboBox* hardwareBox() const { return m_hardware; }
    [[nodiscard]] SwitchRow* removeAudioRow() const { return m_removeAudio; }
    [[nodiscard]] QComboBox* audioBitrateBox() const { return m_audioBitrate; }
    // Whether "Audio bitrate" is part of the page now (it is left out while audio is removed).
    [[nodiscard]] bool showsAudioBitrate() const;
    [[nodiscard]] int columnCount() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void save(const CompressionSettings& settings);
    void arrange();

    SettingsController& m_settings;
    QComboBox* m_targetSize = nullptr;
    QComboBox* m_resolution = nullptr;
    QComboBox* m_preset = nullptr;
    QComboBox* m_hardware = nullptr;
    SwitchRow* m_removeAudio = nullptr;
    QComboBox* m_audioBitrate = nullptr;
    QWidget* m_audioField = nullptr;
    QGridLayout* m_grid = nullptr;
    std::vector<QWidget*> m_fields;
    int m_columns = 0;
};

// The page as the settings screen hosts it.
[[nodiscard]] SettingsPage compressionSettingsPage(SettingsController& settings);

} // namespace corvanta
