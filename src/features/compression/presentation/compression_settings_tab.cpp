/*
 * Builds the settings tab for video compression. Each control writes one field of the stored
 * CompressionSettings, and render shows the stored settings again whenever the controller changes.
 * Its four drop-downs sit in a grid that arrange re-lays out as the width changes. Choices carry
 * their value as item data: sizes in MB and bit rates in kbps as they are, and enums as their int
 * value.
 */
#include "features/compression/presentation/compression_settings_tab.h"

#include "core/async/fire_and_forget.h"
#include "features/settings/domain/settings_controller.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/settings_controls.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// Narrower than this, a drop-down moves to the next line.
constexpr int fieldWidth = 190;

// Each label is paired with its enum value as an int, which enumAt turns back into the enum.
template <class E>
Choices enumChoices(std::initializer_list<std::pair<E, QString>> items) {
    Choices choices;
    for (const auto& [value, label] : items) choices.emplace_back(label, static_cast<int>(value));
    return choices;
}

template <class E>
E enumAt(const QComboBox* box, int index) {
    return static_cast<E>(box->itemData(index).toInt());
}

} // namespace

CompressionSettingsTab::CompressionSettingsTab(SettingsController& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings) {
    auto* content = scrollingPage(this);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 16, 0, 24);
    auto* card = settingsCard(content);
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    layout->addWidget(cardHeading(QStringLiteral("การบีบอัดวิดีโอ"), card));
    auto* explanation = new QLabel(QStringLiteral("สร้างไฟล์ .compressed.mp4 แยกต่างหาก โดยไม่แก้ไขวิดีโอหลักฐานต้นฉบับ"), card);
    AppTheme::setRole(explanation, "muted");
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    // The item data is the size in MB itself, so showChoice and save use the number directly.
    Choices sizes;
    for (const int mb : {10, 25, 50, 100, 200}) sizes.emplace_back(QString::number(mb) + QStringLiteral(" MB"), mb);
    m_targetSize = choiceBox(sizes, card);
    m_resolution = choiceBox(enumChoices<CompressionResolution>({{CompressionResolution::automatic, QStringLiteral("Auto (แนะนำ)")},
                                                                 {CompressionResolution::p1080, QStringLiteral("1080p")},
                                                                 {CompressionResolution::p720, QStringLiteral("720p")},
                                                                 {CompressionResolution::p480, QStringLiteral("480p")}}),
                             card);
    Choices presets;
    for (const auto preset : {CompressionPreset::ultrafast, CompressionPreset::fast, CompressionPreset::medium,
                              CompressionPreset::veryslow})
        presets.emplace_back(nameText(preset), static_cast<int>(preset));
    m_preset = choiceBox(presets, card);
    m_hardware = choiceBox(enumChoices<CompressionHardware>({{CompressionHardware::software, QStringLiteral("CPU / Software")},
                                                             {CompressionHardware::nvidia, QStringLiteral("NVIDIA NVENC")},
                                                             {CompressionHardware::intel, QStringLiteral("Intel QSV")},
                                                             {CompressionHardware::videoToolbox, QStringLiteral("VideoToolbox")}}),
                           card);
    m_fields = {labelledField(QStringLiteral("ขนาดเป้าหมาย"), m_targetSize, card),
                labelledField(QStringLiteral("ความละเอียด"), m_resolution, card),
                labelledField(QStringLiteral("ความเร็ว"), m_preset, card),
                labelledField(QStringLiteral("Hardware encoder"), m_hardware, card)};
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(12);
    layout->addLayout(m_grid);

    // Each handler reads the settings at the moment of the change and replaces one field, so edits
    // made elsewhere in between are not overwritten.
    const auto current = [this] { return m_settings.state().compressionSettings; };
    // activated fires only on a user's choice, not when render sets the index, so showing the
    // settings never saves them back.
    connect(m_targetSize, &QComboBox::activated, this, [this, current](int index) {
        save(current().copyWith({.targetSizeMb = m_targetSize->itemData(index).toInt()}));
    });
    connect(m_resolution, &QComboBox::activated, this, [this, current](int index) {
        save(current().copyWith({.resolution = enumAt<CompressionResolution>(m_resolution, index)}));
    });
    connect(m_preset, &QComboBox::activated, this, [this, current](int index) {
        save(current().copyWith({.preset = enumAt<CompressionPreset>(m_preset, index)}));
    });
    connect(m_hardware, &QComboBox::activated, this, [this, current](int index) {
        save(current().copyWith({.hardware = enumAt<CompressionHardware>(m_hardware, index)}));
    });

    m_removeAudio = new SwitchRow(QStringLiteral("ตัดเสียงออก"), QStringLiteral("ช่วยลดขนาดไฟล์หากไม่จำเป็นต้องใช้เสียง"), card);
    connect(m_removeAudio->toggle(), &QAbstractButton::toggled, this,
            [this, current](bool on) { save(current().copyWith({.removeAudio = on})); });
    layout->addWidget(m_removeAudio);

    Choices bitrates;
    for (const int kbps : {64, 96, 128}) bitrates.emplace_back(QString::number(kbps) + QStringLiteral(" kbps"), kbps);
    m_audioBitrate = choiceBox(bitrates, card);
    connect(m_audioBitrate, &QComboBox::activated, this, [this, current](int index) {
        save(current().copyWith({.audioBitrateKbps = m_audioBitrate->itemData(index).toInt()}));
    });
    // The audio field sits outside the grid, alone in its own row, with its width capped.
    m_audioField = labelledField(QStringLiteral("Audio bitrate"), m_audioBitrate, card);
    m_audioField->setMaximumWidth(320);
    layout->addWidget(m_audioField);

    contentLayout->addWidget(card);
    contentLayout->addStretch();

    // The grid is laid out once before the first render. After that it is laid out again only on
    // resize.
    arrange();
    connect(&m_settings, &ControllerBase::changed, this, &CompressionSettingsTab::render);
    render();
}

bool CompressionSettingsTab::showsAudioBitrate() const { return !m_audioField->isHidden(); }

void CompressionSettingsTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// For example, a 500 px width gives (500 − 48 + 12) / 202 = 2 columns. 900 px gives 4, the most
// there can be, and under 250 px it is 1.
void CompressionSettingsTab::arrange() {
    // Card margins take 48 px; the rest is shared by equal columns.
    const int columns = std::clamp((width() - 48 + 12) / (fieldWidth + 12), 1, static_cast<int>(m_fields.size()));
    // Returns early unless the column count changed, so most resize events cost nothing.
    if (columns == m_columns) return;
    m_columns = columns;
    for (auto* field : m_fields) m_grid->removeWidget(field);
    for (int i = 0; i < static_cast<int>(m_fields.size()); ++i) m_grid->addWidget(m_fields[i], i / columns, i % columns);
    // Unused columns get stretch 0, so the fields in use share the width equally.
    for (int column = 0; column < static_cast<int>(m_fields.size()); ++column)
        m_grid->setColumnStretch(column, column < columns ? 1 : 0);
}

void CompressionSettingsTab::render() {
    const auto& settings = m_settings.state().compressionSettings;
    showChoice(m_targetSize, settings.targetSizeMb);
    showChoice(m_resolution, static_cast<int>(settings.resolution));
    showChoice(m_preset, static_cast<int>(settings.preset));
    showChoice(m_hardware, static_cast<int>(settings.hardware));
    m_removeAudio->show(settings.removeAudio);
    // The stored bit rate stays while audio is removed, for when it is kept again.
    showChoice(m_audioBitrate, settings.audioBitrateKbps);
    // The audio field is hidden by setHidden, which showsAudioBitrate reads back.
    m_audioField->setHidden(settings.removeAudio);
}

void CompressionSettingsTab::save(const CompressionSettings& settings) {
    // The controller publishes the new settings at once; nothing here waits for the store.
    fireAndForget(m_settings.setCompressionSettings(settings));
}

// The factory captures settings by reference, so the SettingsController must outlive every tab
// created from this page.
SettingsPage compressionSettingsPage(SettingsController& settings) {
    return {QStringLiteral("บีบอัดวิดีโอ"), QStringLiteral("compress"), AppPermission::settingsCompression,
            [&settings](QWidget*) { return new CompressionSettingsTab(settings); }};
}

} // namespace corvanta
