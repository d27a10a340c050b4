/*
 * Builds the camera card of the settings page and keeps it in step with the settings it is given.
 * The constructor lays out the device and resolution drop-downs, ratio chips, frame-rate segments,
 * the sound switch, the video overlay check boxes, the folder, the maximum length and the desk
 * switches. Each user action becomes a signal, most often settingChosen with a CameraSettings that
 * sets one field. render pushes the settings and camera session back into the controls; button
 * groups, overlay boxes and the device list are filled with their signals blocked. The maximum
 * length is split into minutes and seconds and recombined on every choice.
 */
#include "features/record/presentation/camera_controls.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/settings_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <array>

namespace corvanta {

namespace {

// A camera's name longer than this is cut in the drop-down (the whole name is its tooltip).
constexpr int kDeviceNameWidth = 260;
// Chips fill the grid row by row: the sixth ratio (index 5) lands at row 1, column 1.
constexpr int kRatioColumns = 4;
// The gap between a check box and its text. It is set in the check-box style sheet and reused to
// indent the line under each box, so both stay aligned.
constexpr int kBoxSpacing = 10;

// The order of the resolution drop-down; each item carries its enum value as an int, which the
// activated handler casts back and render looks up.
constexpr std::array kResolutions{CameraResolution::low,      CameraResolution::medium,    CameraResolution::high,
                                  CameraResolution::veryHigh, CameraResolution::ultraHigh, CameraResolution::max};
// Each ratio's enum value, as an int, is its chip's id in the button group, so idClicked and
// showChecked work on the enum directly.
constexpr std::array kRatios{PreviewAspectRatio::source,       PreviewAspectRatio::square,
                             PreviewAspectRatio::landscape16x9, PreviewAspectRatio::portrait9x16,
                             PreviewAspectRatio::landscape4x3,  PreviewAspectRatio::portrait3x4,
                             PreviewAspectRatio::landscape9x6,  PreviewAspectRatio::portrait6x9};
// Each rate is also its button's id, so a stored rate that is not in this list leaves no segment
// checked.
constexpr std::array kFrameRates{24, 30, 60};

// One item burned into the video: its check box, the line under it, and its setting.
struct OverlayItem {
    QString text;
    QString line;
    // Read in render to tick the box from the settings.
    bool AppSettings::*shown;
    // Set in the click handler: only this optional field of an otherwise empty change is filled,
    // so settingChosen carries one setting.
    std::optional<bool> SettingsController::CameraSettings::*change;
};

// Built once, on first use. Its index ties together the boxes in m_overlays, their lines, the
// click handlers and render, so the order here is the order on screen and in all of those.
const std::vector<OverlayItem>& overlayItems() {
    using Change = SettingsController::CameraSettings;
    static const std::vector<OverlayItem> items{
        {QStringLiteral("แสดงพื้นหลังแถบข้อมูล"), QStringLiteral("ปิดได้โดยข้อมูลที่เลือกยังแสดงเป็นแถวเดียว"),
         &AppSettings::showEvidenceBarOverlay, &Change::showEvidenceBarOverlay},
        {QStringLiteral("แสดง Shop Name ในวิดีโอ"), {}, &AppSettings::showShopNameOverlay, &Change::showShopNameOverlay},
        {QStringLiteral("แสดง Packing Number ในวิดีโอ"), {}, &AppSettings::showStationOverlay, &Change::showStationOverlay},
        {QStringLiteral("แสดง Order Number ในวิดีโอ"), {}, &AppSettings::showOrderOverlay, &Change::showOrderOverlay},
        {QStringLiteral("แสดง Tracking ในวิดีโอ"), QStringLiteral("ฝังหมายเลขพัสดุลงในไฟล์วิดีโอจริง"),
         &AppSettings::showTrackingOverlay, &Change::showTrackingOverlay},
        {QStringLiteral("แสดงน้ำหนักในวิดีโอ"), QStringLiteral("ฝังค่าน้ำหนักล่าสุดจากเครื่องชั่งลงในไฟล์วิดีโอจริง"),
         &AppSettings::showWeightOverlay, &Change::showWeightOverlay},
        {QStringLiteral("แสดง Date & Time ในวิดีโอ"), QStringLiteral("ฝังวันที่และเวลาที่เดินตามคลิปลงในไฟล์จริง"),
         &AppSettings::showDateTimeOverlay, &Change::showDateTimeOverlay},
    };
    return items;
}

// The two parts of a maximum length as its drop-downs show them: minutes rounded toward zero and
// the remainder. A negative length (only a hand-edited file has one) counts as no limit.
int minutesPart(int seconds) { return std::max(0, seconds) / 60; }
// For example, 150 seconds shows as 2 minutes and 30 seconds.
int secondsPart(int seconds) { return std::max(0, seconds) % 60; }

// A muted, wrapping 12 px note line; the overlay lines and the length line are made this way and
// read back by overlayLine and lengthLine.
QLabel* smallLine(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    AppTheme::setRole(label, "muted");
    label->setStyleSheet(QStringLiteral("font-size: 12px;"));
    label->setWordWrap(true);
    return label;
}

// Checks the button of `id` without reporting it; none is checked when no button has it.
void showChecked(QButtonGroup* group, int id) {
    // Blocking the group keeps this programmatic check from emitting any group signal.
    const QSignalBlocker blocker(group);
    if (auto* button = group->button(id)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // while all the buttons are cleared and then restored.
    group->setExclusive(false);
    for (auto* button : group->buttons()) button->setChecked(false);
    group->setExclusive(true);
}

// The theme's style sheet has no rule for check boxes, and under a style sheet they would draw with
// the application's light palette: text and box are given here in the theme's colours.
QString checkBoxStyle(const ThemeColors& colors) {
    // The arg calls fill the placeholders in turn: %1 gets the text colour, %2 the spacing, then
    // the two-argument arg gives %3 the border colour and %4 the checked fill.
    return QStringLiteral("QCheckBox { color: %1; spacing: %2px; }"
                          "QCheckBox::indicator { width: 16px; height: 16px; border-radius: 4px;"
                          " border: 2px solid %3; background: transparent; }"
                          "QCheckBox::indicator:checked { background: %4; border-color: %4;"
                          " image: url(:/icons/check.svg); }")
        .arg(colors.onSurface.name())
        .arg(kBoxSpacing)
        .arg(colors.mutedText.name(), colors.primary.name());
}

Choices countedChoices(int last, const QString& unit) {
    Choices choices;
    // Items run from 0 to last inclusive, each labelled with its number and unit and carrying the
    // number as data: last 2 gives three items.
    for (int value = 0; value <= last; ++value) choices.emplace_back(QString::number(value) + unit, value);
    return choices;
}

} // namespace

CameraControls::CameraControls(QWidget* parent) : QFrame(parent) {
    AppTheme::setRole(this, "card");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(14);
    layout->addWidget(cardHeading(QStringLiteral("อุปกรณ์กล้อง"), this));

    m_device = choiceBox({}, this);
    // activated fires only on the user's choice, so refilling or reselecting in showDevices emits
    // nothing; the item data is the device id.
    connect(m_device, &QComboBox::activated, this,
            [this](int index) { Q_EMIT deviceChosen(m_device->itemData(index).toString()); });
    layout->addWidget(labelledField(QStringLiteral("กล้อง USB / กล้องที่ตรวจพบ"), m_device, this, QStringLiteral("usb")));

    Choices resolutions;
    // Each item shows the title and subtitle joined by a bullet.
    for (const auto value : kResolutions)
        resolutions.emplace_back(resolutionTitle(value) + QStringLiteral("  •  ") + resolutionSubtitle(value),
                                 static_cast<int>(value));
    m_resolution = choiceBox(resolutions, this);
    connect(m_resolution, &QComboBox::activated, this, [this](int index) {
        Q_EMIT resolutionChosen(static_cast<CameraResolution>(m_resolution->itemData(index).toInt()));
    });
    layout->addWidget(labelledField(QStringLiteral("ความละเอียดวิดีโอ"), m_resolution, this));

    auto* ratioLabel = new QLabel(QStringLiteral("อัตราส่วนกรอบภาพ"), this);
    AppTheme::setRole(ratioLabel, "fieldLabel");
    layout->addWidget(ratioLabel);
    auto* chips = new QGridLayout;
    chips->setSpacing(8);
    m_ratios = new QButtonGroup(this);
    for (int i = 0; i < static_cast<int>(kRatios.size()); ++i) {
        auto* chip = new QPushButton(aspectRatioLabel(kRatios[i]), this);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        AppTheme::setRole(chip, "chip");
        chip->setMinimumHeight(34); // tall enough for the pill's rounding
        m_ratios->addButton(chip, static_cast<int>(kRatios[i]));
        chips->addWidget(chip, i / kRatioColumns, i % kRatioColumns);
    }
    connect(m_ratios, &QButtonGroup::idClicked, this,
            [this](int id) { Q_EMIT settingChosen({.previewAspectRatio = static_cast<PreviewAspectRatio>(id)}); });
    layout->addLayout(chips);
    layout->addWidget(smallLine(QStringLiteral("อัตราส่วนนี้ใช้กับกรอบตัวอย่าง การ crop ลงไฟล์จริงจะเชื่อมในระบบ Overlay"), this));

    auto* fpsLabel = new QLabel(QStringLiteral("อัตราภาพ"), this);
    AppTheme::setRole(fpsLabel, "fieldLabel");
    layout->addWidget(fpsLabel);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(8);
    m_fps = new QButtonGroup(this);
    for (const int fps : kFrameRates) {
        auto* segment = new QPushButton(QString::number(fps) + QStringLiteral(" FPS"), this);
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setStyleSheet(segmentStyleSheet(parent));
        segment->setMinimumHeight(36);
        m_fps->addButton(segment, fps);
        segments->addWidget(segment, 1);
    }
    // The id of the clicked segment is its frame rate, which is forwarded as it is.
    connect(m_fps, &QButtonGroup::idClicked, this, &CameraControls::fpsChosen);
    layout->addLayout(segments);

    m_sound = new SwitchRow(QStringLiteral("บันทึกเสียง"), QString(), this);
    connect(m_sound->toggle(), &QAbstractButton::toggled, this, &CameraControls::soundChosen);
    layout->addWidget(m_sound);

    layout->addWidget(cardDivider(this));
    ensureAssetsRegistered(); // the style sheet's check mark
    // Set on the whole card, so the style sheet reaches the overlay check boxes below.
    setStyleSheet(checkBoxStyle(AppTheme::of(parent).colors()));
    addOverlayBoxes(layout);
    layout->addWidget(cardDivider(this));
    addFolder(layout);
    layout->addWidget(cardDivider(this));
    addMaximumLength(layout);
    layout->addWidget(cardDivider(this));
    addDeskRows(layout);
}

void CameraControls::addDeskRows(QBoxLayout* layout) {
    layout->addWidget(sectionHeading(QStringLiteral("การทำงานที่โต๊ะแพ็ก"), this));
    m_sounds = new SwitchRow(QStringLiteral("เสียงแจ้งเตือน"),
                             QStringLiteral("เสียงสั้น ๆ เมื่อเริ่ม หยุด บันทึกเสร็จ และเมื่อเกิดข้อผิดพลาด"), this);
    // Each desk switch emits a change with only its own field set.
    connect(m_sounds->toggle(), &QAbstractButton::toggled, this,
            [this](bool on) { Q_EMIT settingChosen({.playSounds = on}); });
    layout->addWidget(m_sounds);
    m_orderNumbers = new SwitchRow(QStringLiteral("ใช้เลขที่ Order"), QString(), this);
    connect(m_orderNumbers->toggle(), &QAbstractButton::toggled, this,
            [this](bool on) { Q_EMIT settingChosen({.useOrderNumbers = on}); });
    layout->addWidget(m_orderNumbers);
}

void CameraControls::addOverlayBoxes(QBoxLayout* layout) {
    layout->addWidget(sectionHeading(QStringLiteral("ข้อมูลที่ฝังในวิดีโอ"), this));
    const auto& items = overlayItems();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        auto* item = new QVBoxLayout;
        item->setSpacing(2);
        // "&" would mark a shortcut key ("Date & Time").
        auto* box = new QCheckBox(QString(items[i].text).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
        box->setCursor(Qt::PointingHandCursor);
        // Captures the index rather than the item: the handler looks the item up again and fills
        // only its own field. clicked comes only from the user, so render's setChecked does not
        // emit here.
        connect(box, &QCheckBox::clicked, this, [this, i](bool on) {
            SettingsController::CameraSettings change;
            change.*(overlayItems()[i].change) = on;
            Q_EMIT settingChosen(change);
        });
        item->addWidget(box);
        auto* line = smallLine(items[i].line, this);
        // Items with no line still get a label, hidden, so m_overlayLines stays aligned with the
        // boxes.
        line->setHidden(items[i].line.isEmpty());
        // Under the box's text, not under the box.
        auto* indented = new QHBoxLayout;
        // The indent equals the indicator's width plus the style sheet's spacing, so the line
        // starts where the box's text starts.
        indented->addSpacing(style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) + kBoxSpacing);
        indented->addWidget(line, 1);
        item->addLayout(indented);
        layout->addLayout(item);
        // Both lists are filled in overlayItems order; render and overlayLine index them by that
        // order.
        m_overlays << box;
        m_overlayLines << line;
    }
}

void CameraControls::addFolder(QBoxLayout* layout) {
    const auto colors = AppTheme::of(parentWidget()).colors();
    layout->addWidget(sectionHeading(QStringLiteral("โฟลเดอร์บันทึกวิดีโอ"), this));
    m_folder = new ElidedLabel(2, this);
    m_folder->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurface.name()));
    layout->addWidget(m_folder);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_chooseFolder = new QPushButton(themedIcon(QStringLiteral("folder"), colors.primary, 18),
                                     QStringLiteral("เลือกโฟลเดอร์"), this);
    AppTheme::setVariant(m_chooseFolder, "tonal");
    // The card only asks for a folder; choosing and resetting it happen wherever these signals are
    // handled.
    connect(m_chooseFolder, &QPushButton::clicked, this, &CameraControls::chooseFolderRequested);
    m_defaultFolder = new QPushButton(QStringLiteral("กลับไปใช้ค่าเริ่มต้น"), this);
    AppTheme::setVariant(m_defaultFolder, "outlined");
    connect(m_defaultFolder, &QPushButton::clicked, this, &CameraControls::defaultFolderRequested);
    buttons->addWidget(m_chooseFolder);
    buttons->addWidget(m_defaultFolder);
    buttons->addStretch();
    layout->addLayout(buttons);
}

void CameraControls::addMaximumLength(QBoxLayout* layout) {
    layout->addWidget(sectionHeading(QStringLiteral("ความยาวสูงสุดในการบันทึก"), this));
    m_lengthLine = smallLine(QString(), this);
    layout->addWidget(m_lengthLine);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // Minutes run from 0 to longestMinutes, seconds from 0 to 59.
    m_minutes = choiceBox(countedChoices(longestMinutes, QStringLiteral(" นาที")), this);
    m_seconds = choiceBox(countedChoices(59, QStringLiteral(" วินาที")), this);
    connect(m_minutes, &QComboBox::activated, this, [this](int index) {
        const int minutes = m_minutes->itemData(index).toInt();
        // The new minutes keep the stored seconds: with 150 stored, choosing 5 minutes emits 330.
        Q_EMIT settingChosen({.maximumRecordingSeconds = minutes * 60 + secondsPart(m_storedSeconds)});
    });
    connect(m_seconds, &QComboBox::activated, this, [this](int index) {
        const int seconds = m_seconds->itemData(index).toInt();
        // The new seconds keep the stored minutes: with 150 stored, choosing 10 seconds emits 130.
        Q_EMIT settingChosen({.maximumRecordingSeconds = minutesPart(m_storedSeconds) * 60 + seconds});
    });
    row->addWidget(m_minutes, 1);
    row->addWidget(m_seconds, 1);
    layout->addLayout(row);
}

void CameraControls::render(const Inputs& in) {
    const auto& settings = in.settings;
    // While the session loads, the device, resolution, frame-rate and sound controls are disabled;
    // the other controls stay usable.
    const bool loading = in.session.isLoading();
    const auto colors = AppTheme::of(this).colors();

    showDevices(in.session);
    m_device->setEnabled(!loading);
    showChoice(m_resolution, static_cast<int>(settings.cameraResolution));
    m_resolution->setEnabled(!loading);
    showChecked(m_ratios, static_cast<int>(settings.previewAspectRatio));
    showChecked(m_fps, settings.cameraFps);
    // A button group has no enabled state of its own, so each segment is enabled or disabled one
    // by one.
    for (auto* button : m_fps->buttons()) button->setEnabled(!loading);

    m_sound->show(settings.recordAudio);
    m_sound->setSubtitle(settings.recordAudio ? QStringLiteral("บันทึกเสียงจากไมโครโฟนพร้อมวิดีโอ")
                                              : QStringLiteral("วิดีโอจะไม่มีเสียง"));
    m_sound->setLeadingIcon(iconPixmap(settings.recordAudio ? QStringLiteral("mic") : QStringLiteral("mic_off"),
                                       settings.recordAudio ? colors.primary : colors.mutedText, 22));
    m_sound->toggle()->setEnabled(!loading);

    const auto& items = overlayItems();
    for (int i = 0; i < m_overlays.size(); ++i) {
        const QSignalBlocker blocker(m_overlays[i]);
        // Each box reads its AppSettings flag through the item's member pointer, with the box's
        // signals blocked.
        m_overlays[i]->setChecked(settings.*(items[i].shown));
    }

    // An empty folder setting means the default folder: its path is shown with a prefix, and the
    // reset button is hidden because there is nothing to reset.
    const bool defaultFolder = settings.storageFolder.isEmpty();
    m_folder->setText(defaultFolder ? QStringLiteral("ค่าเริ่มต้น: ") + in.defaultFolder : settings.storageFolder);
    m_folder->setToolTip(defaultFolder ? in.defaultFolder : settings.storageFolder);
    m_defaultFolder->setVisible(!defaultFolder);

    m_sounds->show(settings.playSounds);
    m_orderNumbers->show(settings.useOrderNumbers);
    m_orderNumbers->setSubtitle(settings.useOrderNumbers
                                    ? QStringLiteral("สแกนเลขที่ Order ก่อน แล้วจึงสแกนเลขพัสดุ")
                                    : QStringLiteral("ร้านไม่มีเลขที่ Order: หลังบันทึกพร้อมสแกนเลขพัสดุถัดไปทันที"));

    // Kept so each drop-down handler can rebuild the full length from the part it did not change.
    m_storedSeconds = settings.maximumRecordingSeconds;
    m_lengthLine->setText(m_storedSeconds != 0 ? QStringLiteral("หยุดและบันทึกอัตโนมัติเมื่อครบเวลา")
                                               : QStringLiteral("ไม่จำกัดเวลา"));
    showChoice(m_minutes, minutesPart(m_storedSeconds));
    showChoice(m_seconds, secondsPart(m_storedSeconds));
}

void CameraControls::showDevices(const AsyncValue<CameraSessionState>& session) {
    const QSignalBlocker blocker(m_device);
    const auto& value = session.value();
    // Refilled only when the discovery found other cameras, so an open list stays put.
    QStringList found;
    if (value)
        for (const auto& device : value->devices) found << device.id + QLatin1Char('\n') + device.name;
    QStringList listed;
    for (int i = 0; i < m_device->count(); ++i)
        listed << m_device->itemData(i).toString() + QLatin1Char('\n') + m_device->itemData(i, Qt::ToolTipRole).toString();
    if (listed != found) {
        m_device->clear();
        if (value) {
            const QFontMetrics metrics(m_device->font());
            for (const auto& device : value->devices) {
                // The shown text is cut to the width, the data is the id, and the tooltip keeps
                // the whole name, which the comparison above reads back.
                m_device->addItem(metrics.elidedText(device.name, Qt::ElideRight, kDeviceNameWidth), device.id);
                m_device->setItemData(m_device->count() - 1, device.name, Qt::ToolTipRole);
            }
        }
    }
    // findData gives -1 when the selected id is not among the items, which shows no camera; a
    // session with no value yet shows none either.
    m_device->setCurrentIndex(value ? m_device->findData(value->selectedDeviceId) : -1);
}

QList<QAbstractButton*> CameraControls::ratioChips() const {
    QList<QAbstractButton*> chips;
    // Returned in kRatios order, the order of the grid.
    for (const auto ratio : kRatios) chips << m_ratios->button(static_cast<int>(ratio));
    return chips;
}

QList<QAbstractButton*> CameraControls::fpsButtons() const {
    QList<QAbstractButton*> buttons;
    // Returned in kFrameRates order, left to right.
    for (const int fps : kFrameRates) buttons << m_fps->button(fps);
    return buttons;
}

QString CameraControls::overlayLine(int index) const {
    // value gives null for an index outside the list, which yields an empty string.
    return m_overlayLines.value(index) ? m_overlayLines[index]->text() : QString();
}

QString CameraControls::lengthLine() const { return m_lengthLine->text(); }

} // namespace corvanta
