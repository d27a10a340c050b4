/*
 * Builds the recording control card once in the constructor and afterwards only updates it:
 * render() maps the recording, session, scale and settings state in Inputs onto visibility,
 * enabled state and texts, without touching the operator's order and tracking text. The start/stop
 * button's icon is picked by setButtonIcon, which runs a 60 ms timer driving turnBusyIcon while
 * busy. The read-back accessors return what the operator sees, empty for hidden messages.
 * TrackingInputValidator filters every edit of the tracking field.
 */
#include "features/record/presentation/control_card.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/progress_spinner.h"
#include "features/record/domain/recording_state.h"
#include "ui/widgets/elided_label.h"
#include "features/record/presentation/live_weight_panel.h"
#include "features/record/presentation/physical_key_reader.h"
#include "features/record/presentation/recording_messages.h"
#include "features/scale/domain/scale_state.h"
#include "features/settings/domain/app_settings.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace corvanta {

namespace {

constexpr int kButtonIconSize = 20;

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700;"));
    return label;
}

// Rounded status chip; uses the input fill colour when the theme gives no valid chip colour.
QLabel* chip(QWidget* parent, const ThemeColors& colors) {
    auto* label = new QLabel(parent);
    const auto fill = colors.chip.isValid() ? colors.chip : colors.inputFill;
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 13px; padding: 4px 12px;"
                                        " font-size: 13px;")
                             .arg(fill.name(), colors.onSurface.name()));
    return label;
}

// isHidden reflects only the widget's own hidden flag, so text counts as shown even when an
// ancestor is hidden; a hidden label yields an empty string even if it still holds old text.
QString shown(const QWidget* widget, const QString& text) { return widget->isHidden() ? QString() : text; }

} // namespace

// Rebuilds the text from ASCII letters and digits only, upper-cased, and moves the cursor to the
// count of kept characters before it. Example: "ab-12" with the cursor at 3 (after the dash)
// becomes "AB12" with the cursor at 2. It always returns Acceptable, so the field takes the
// filtered text and never rejects an edit, empty included.
QValidator::State TrackingInputValidator::validate(QString& input, int& position) const {
    QString kept;
    kept.reserve(input.size());
    int keptBeforeCursor = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const auto c = input.at(i);
        const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (!allowed) continue;
        kept.append(c.toUpper());
        if (i < position) ++keptBeforeCursor;
    }
    input = kept;
    position = keptBeforeCursor;
    return Acceptable;
}

ControlCard::ControlCard(QWidget* parent) : QFrame(parent) {
    AppTheme::setRole(this, "card");
    // Colours are read once here and baked into the inline style sheets and icons below.
    const auto colors = AppTheme::of(parent).colors();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(10);

    m_cameraTitle = sectionTitle(QStringLiteral("กล้อง"), this);
    layout->addWidget(m_cameraTitle);
    auto* cameraBox = new QFrame(this);
    m_cameraBox = cameraBox;
    cameraBox->setObjectName(QStringLiteral("selectedCameraBox"));
    cameraBox->setStyleSheet(QStringLiteral("QFrame#selectedCameraBox { background: %1; border: 1px solid %2;"
                                            " border-radius: 16px; }")
                                 .arg(colors.inputFill.name(), colors.inputBorder.name()));
    auto* cameraRow = new QHBoxLayout(cameraBox);
    cameraRow->setContentsMargins(14, 10, 14, 10);
    cameraRow->setSpacing(12);
    auto* cameraIcon = new QLabel(cameraBox);
    cameraIcon->setPixmap(iconPixmap(QStringLiteral("videocam"), colors.primary, 22));
    cameraRow->addWidget(cameraIcon);
    auto* cameraTexts = new QVBoxLayout;
    cameraTexts->setSpacing(2);
    auto* cameraLabel = new QLabel(QStringLiteral("กล้องที่เลือกจากหน้าตั้งค่า"), cameraBox);
    AppTheme::setRole(cameraLabel, "muted");
    cameraLabel->setStyleSheet(QStringLiteral("font-size: 12px; background: transparent;"));
    // One-line eliding label for the camera name, coloured through its palette rather than a style
    // sheet.
    m_cameraName = new ElidedLabel(1, cameraBox);
    auto namePalette = m_cameraName->palette();
    namePalette.setColor(QPalette::WindowText, colors.onSurface);
    m_cameraName->setPalette(namePalette);
    cameraTexts->addWidget(cameraLabel);
    cameraTexts->addWidget(m_cameraName);
    cameraRow->addLayout(cameraTexts, 1);
    layout->addWidget(cameraBox);

    layout->addSpacing(4);
    layout->addWidget(sectionTitle(QStringLiteral("Order Number"), this));
    m_order = new QLineEdit(this);
    m_order->setObjectName(QStringLiteral("orderField"));
    m_order->setPlaceholderText(QStringLiteral("ใส่เลขที่ Order ก่อน (ถ้ามี)"));
    m_order->addAction(themedIcon(QStringLiteral("receipt"), colors.mutedText, 20), QLineEdit::LeadingPosition);
    layout->addWidget(m_order);

    layout->addWidget(sectionTitle(QStringLiteral("Tracking Number"), this));
    m_tracking = new QLineEdit(this);
    m_tracking->setObjectName(QStringLiteral("trackingField"));
    m_tracking->setPlaceholderText(QStringLiteral("สแกนครั้งแรกเพื่อเริ่ม สแกนซ้ำเพื่อหยุด"));
    m_tracking->addAction(themedIcon(QStringLiteral("barcode_scanner"), colors.mutedText, 20),
                          QLineEdit::LeadingPosition);
    // The validator is parented to the field, so it is deleted with it.
    m_tracking->setValidator(new TrackingInputValidator(m_tracking));
    layout->addWidget(m_tracking);
    // One reader filters the key events of both fields.
    m_physicalKeys = new PhysicalKeyReader(this);
    m_order->installEventFilter(m_physicalKeys);
    m_tracking->installEventFilter(m_physicalKeys);

    // Clicks never take the keyboard away from the fields (a scan would type into the box).
    m_returned = new QCheckBox(QStringLiteral("รับคืนสินค้า"), this);
    m_returned->setFocusPolicy(Qt::TabFocus);
    m_returned->setStyleSheet(QStringLiteral("QCheckBox { font-weight: 600; spacing: 10px; }"));
    layout->addWidget(m_returned, 0, Qt::AlignLeft);
    auto* returnedLine = new QLabel(QStringLiteral("เมื่อเลือก วิดีโอที่บันทึกจะถูกตั้งสถานะเป็นรับคืนสินค้า"), this);
    m_returnedLine = returnedLine;
    m_returned->setToolTip(returnedLine->text());
    AppTheme::setRole(returnedLine, "muted");
    returnedLine->setWordWrap(true);
    // Lined up under the box's label, not under the box.
    QStyleOptionButton option;
    option.initFrom(m_returned);
    const int labelStart = m_returned->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, m_returned).left();
    returnedLine->setStyleSheet(QStringLiteral("padding-left: %1px;").arg(std::max(0, labelStart)));
    layout->addWidget(returnedLine);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_statusChip = chip(this, colors);
    m_returnedChip = chip(this, colors);
    // Only this chip has fixed text; render() sets the others and toggles this one's visibility.
    m_returnedChip->setText(QStringLiteral("รับคืนสินค้า"));
    m_cameraChip = chip(this, colors);
    chips->addWidget(m_statusChip);
    chips->addWidget(m_returnedChip);
    chips->addWidget(m_cameraChip);
    chips->addStretch();
    layout->addLayout(chips);

    m_weight = new LiveWeightPanel(this);
    layout->addWidget(m_weight);

    // Above the failure line: it is about the parcel in front of the operator now.
    m_earlierClipBox = new QFrame(this);
    m_earlierClipBox->setObjectName(QStringLiteral("earlierClipNotice"));
    AppTheme::setRole(m_earlierClipBox, "notice");
    auto* earlierRow = new QHBoxLayout(m_earlierClipBox);
    earlierRow->setContentsMargins(12, 8, 12, 8);
    auto* earlierIcon = new QLabel(m_earlierClipBox);
    earlierIcon->setPixmap(iconPixmap(QStringLiteral("info"), colors.onPrimaryContainer, 20));
    m_earlierClip = new QLabel(m_earlierClipBox);
    m_earlierClip->setTextFormat(Qt::PlainText); // scanned codes and error texts, never markup
    m_earlierClip->setWordWrap(true);
    earlierRow->addWidget(earlierIcon, 0, Qt::AlignTop);
    earlierRow->addWidget(m_earlierClip, 1);
    m_earlierClipBox->hide();
    layout->addWidget(m_earlierClipBox);

    m_failure = new QLabel(this);

    m_failure->setTextFormat(Qt::PlainText); // scanned codes and error texts, never markup
    AppTheme::setRole(m_failure, "error");
    m_failure->setWordWrap(true);
    m_failure->hide();
    layout->addWidget(m_failure);
    m_notice = new QLabel(this);
    m_notice->setTextFormat(Qt::PlainText); // scanned codes and error texts, never markup
    m_notice->setObjectName(QStringLiteral("recordingNotice"));
    m_notice->setWordWrap(true);
    m_notice->hide();
    layout->addWidget(m_notice);
    m_info = new QLabel(this);
    m_info->setTextFormat(Qt::PlainText); // scanned codes and error texts, never markup
    m_info->setObjectName(QStringLiteral("recordingInfo"));
    m_info->setWordWrap(true);
    m_info->hide();
    layout->addWidget(m_info);
    // The saved path may take two lines before eliding.
    m_savedPath = new ElidedLabel(2, this);
    auto pathPalette = m_savedPath->palette();
    pathPalette.setColor(QPalette::WindowText, colors.mutedText);
    m_savedPath->setPalette(pathPalette);
    m_savedPath->hide();
    layout->addWidget(m_savedPath);

    // The stretch pushes the button to the bottom of the card.
    layout->addStretch(1);
    m_button = new QPushButton(QStringLiteral("เริ่มบันทึก"), this);
    m_button->setObjectName(QStringLiteral("startStopButton"));
    AppTheme::setVariant(m_button, "filled");
    m_button->setFocusPolicy(Qt::TabFocus);
    m_button->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
    m_button->setMinimumHeight(52);
    layout->addWidget(m_button);
    // m_buttonIcon starts empty, so this first call always sets the record icon.
    setButtonIcon(QStringLiteral("record"));

    // Each tick advances the spinner 30 degrees, so a full turn is 12 ticks, 720 ms.
    m_busyTimer.setInterval(60);
    connect(&m_busyTimer, &QTimer::timeout, this, &ControlCard::turnBusyIcon);
}

// No-op when unchanged; only the camera title, camera box and returned-product explanation toggle.
void ControlCard::setCompact(bool compact) {
    if (compact == m_compact) return;
    m_compact = compact;
    for (auto* widget : {m_cameraTitle, m_cameraBox, m_returnedLine}) widget->setVisible(!compact);
}

void ControlCard::render(const Inputs& in) {
    const auto status = in.recording.status;
    // Busy covers the transitions during which the button must not be pressed.
    const bool busy = status == RecordingStatus::starting || status == RecordingStatus::stopping;
    const bool recording = status == RecordingStatus::recording;
    const auto& session = in.session.value();

    // Without a session value or a selected device the name shows a searching placeholder.
    const auto* device = session ? session->selectedDevice() : nullptr;
    m_cameraName->setText(device ? device->name : QStringLiteral("กำลังค้นหากล้อง..."));

    // A shop without order numbers scans labels only: no field to land in by mistake.
    m_order->setVisible(in.settings.useOrderNumbers);
    // The next parcel's order number and label may come while this one is still stopped and
    // saved: the fields take them (the scan desk holds the scan); only the running clip's are fixed.
    const bool clipFixed = recording || status == RecordingStatus::starting;
    // The order field is editable only when the caller allows it and no clip is starting or
    // running.
    m_order->setEnabled(in.canEditOrder && !clipFixed);
    {
        // Blocks the box's signals while it mirrors the state, so this render is not taken as the
        // operator's toggle.
        const QSignalBlocker quiet(m_returned);
        m_returned->setChecked(in.recording.isReturnedProduct);
    }
    // The box marks the clip in the workflow's state: it waits until the last clip is saved.
    m_returned->setEnabled(!clipFixed && status != RecordingStatus::stopping && status != RecordingStatus::saving);

    m_statusChip->setText(QStringLiteral("สถานะ: ") + nameText(status));
    m_returnedChip->setVisible(in.recording.isReturnedProduct);
    // The camera chip reads closed also when there is no session value.
    const bool cameraOpen = session && session->isActive;
    m_cameraChip->setText(cameraOpen ? QStringLiteral("กล้อง: กำลังใช้งาน") : QStringLiteral("กล้อง: ปิดอยู่"));

    m_weight->render(in.scale, in.settings.scaleSettings);

    const QString earlier = earlierClipLine(in.recording, in.settings.stationName);
    m_earlierClipBox->setVisible(!earlier.isEmpty());
    // Text is written only while shown; hidden labels may keep old text, which the accessors hide
    // through shown().
    if (!earlier.isEmpty()) m_earlierClip->setText(earlier);
    m_failure->setVisible(in.recording.failure.has_value());
    if (in.recording.failure) m_failure->setText(recordingFailureMessage(in.recording));
    m_notice->setVisible(in.recording.notice.has_value());
    if (in.recording.notice) m_notice->setText(*in.recording.notice);
    m_info->setVisible(in.recording.info.has_value());
    if (in.recording.info) m_info->setText(*in.recording.info);
    const QString saved = savedClipLine(in.recording);
    m_savedPath->setVisible(!saved.isEmpty());
    if (!saved.isEmpty()) m_savedPath->setText(saved);

    m_button->setText(recording ? QStringLiteral("หยุดบันทึก") : QStringLiteral("เริ่มบันทึก"));
    setButtonIcon(busy ? QStringLiteral("busy") : recording ? QStringLiteral("stop") : QStringLiteral("record"));
    // Stop stays possible without a session value, start needs one: recording with no session
    // value is enabled if canStartStop holds, idle with no session value is disabled.
    m_button->setEnabled(in.canStartStop && !busy && (recording || session.has_value()));
    // The style sheet is replaced only when the recording flag flips, not on every render; leaving
    // recording clears the inline sheet.
    if (recording != m_recordingStyle) {
        m_recordingStyle = recording;
        const auto error = AppTheme::of(this).colors().error;
        m_button->setStyleSheet(recording ? QStringLiteral("QPushButton { background: %1; color: %2; }"
                                                           "QPushButton:hover { background: %3; }")
                                                .arg(error.name(), onErrorColor().name(), error.lighter(110).name())
                                          : QString());
    }
}

QColor ControlCard::onErrorColor() const {
    // The dark theme's error colour is a light red: dark text reads on it, white does not.
    return AppTheme::of(this).brightness() == ThemeBrightness::dark ? QColor(0x69, 0x00, 0x05) : QColor(Qt::white);
}

void ControlCard::setButtonIcon(const QString& kind) {
    // The same kind returns early, so repeated renders while busy do not reset the spinner angle
    // or restart the timer.
    if (kind == m_buttonIcon) return;
    m_buttonIcon = kind;
    const auto colors = AppTheme::of(this).colors();
    if (kind == QLatin1String("busy")) {
        // Resetting to 0 and turning once shows the first frame at 30 degrees at once instead of
        // after the first tick.
        m_busyAngle = 0;
        turnBusyIcon();
        m_busyTimer.start();
        return;
    }
    m_busyTimer.stop();
    // Any kind other than "busy" and "stop" gets the record dot in the on-primary colour; stop
    // uses the on-error colour so it reads on the error-coloured button.
    const QColor color = kind == QLatin1String("stop") ? onErrorColor() : colors.onPrimary;
    m_button->setIcon(themedIcon(kind == QLatin1String("stop") ? QStringLiteral("stop") : QStringLiteral("record_dot"),
                                 color, kButtonIconSize));
}

void ControlCard::turnBusyIcon() {
    // Wraps 330 back to 0.
    m_busyAngle = (m_busyAngle + 30) % 360;
    m_button->setIcon(QIcon(ProgressSpinner::frame(m_busyAngle, AppTheme::of(this).colors().disabledText,
                                                   kButtonIconSize)));
}

QString ControlCard::selectedCameraText() const { return m_cameraName->text(); }

// In order status, returned, camera; the returned chip is left out while hidden.
QStringList ControlCard::chipTexts() const {
    QStringList texts;
    for (const auto* label : {m_statusChip, m_returnedChip, m_cameraChip})
        if (!label->isHidden()) texts << label->text();
    return texts;
}

// Delegated to the weight panel, as is the scale status below.
QString ControlCard::weightText() const { return m_weight->weightText(); }

QString ControlCard::scaleStatusText() const { return m_weight->statusText(); }

// These message accessors all go through shown(), so a hidden message reads as empty.
QString ControlCard::failureText() const { return shown(m_failure, m_failure->text()); }
QString ControlCard::noticeText() const { return shown(m_notice, m_notice->text()); }
QString ControlCard::infoText() const { return shown(m_info, m_info->text()); }
QString ControlCard::earlierClipText() const { return shown(m_earlierClipBox, m_earlierClip->text()); }

QString ControlCard::savedPathText() const { return shown(m_savedPath, m_savedPath->text()); }

} // namespace corvanta
