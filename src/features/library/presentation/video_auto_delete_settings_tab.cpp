/*
 * Builds one settings card from a switch, a retention combo, hour and minute combos and a summary
 * label inside a scrolling page. No widget changes its own display after user input: each handler
 * sends the controller a settings value with one field named, via fireAndForget. `render` then
 * rebuilds every widget from the controller's state whenever it signals `changed`. The constructor
 * connects that signal and then renders once, so the tab starts out showing the stored values.
 * `autoDeleteSettingsPage` wraps the constructor in a factory that holds the controller by
 * reference.
 */
#include "features/library/presentation/video_auto_delete_settings_tab.h"

#include "core/async/fire_and_forget.h"
#include "features/settings/domain/settings_controller.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/settings_controls.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// The retention periods offered in days, in ascending order; `render` merges in a stored period
// that is not among them.
constexpr std::array retentionChoices{7, 15, 30, 45, 60, 90, 120, 180, 365};

QString daysLabel(int days) { return QString::number(days) + QStringLiteral(" วัน"); }
// Zero-pads to at least two decimal digits: 7 gives "07" and 45 stays "45".
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// One entry per value from 0 to count−1, shown padded and carrying the plain int as its data; for
// example, 24 gives "00" to "23".
Choices clockChoices(int count) {
    Choices choices;
    for (int value = 0; value < count; ++value) choices.emplace_back(twoDigits(value), value);
    return choices;
}

} // namespace

// Depends only on its argument. When disabled, it returns a fixed sentence whatever the other
// fields hold. Otherwise, for hour 3, minute 5 and 30 days, the text contains "03:05" and "30".
QString VideoAutoDeleteSettingsTab::summaryFor(const AppSettings& settings) {
    if (!settings.videoAutoDeleteEnabled) return QStringLiteral("ขณะนี้ยังปิดการลบวิดีโออัตโนมัติอยู่");
    return QStringLiteral("ระบบจะตรวจลบทุกวันเวลา ") + twoDigits(settings.videoAutoDeleteHour) + QLatin1Char(':') +
           twoDigits(settings.videoAutoDeleteMinute) + QStringLiteral(" และลบวิดีโอที่เก่ากว่า ") +
           QString::number(settings.videoAutoDeleteRetentionDays) + QStringLiteral(" วัน");
}

VideoAutoDeleteSettingsTab::VideoAutoDeleteSettingsTab(SettingsController& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings) {
    auto* content = scrollingPage(this);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 16, 0, 24);
    auto* card = settingsCard(content);
    // The cast requires `settingsCard` to have installed a QVBoxLayout on the card.
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    layout->addWidget(cardHeading(QStringLiteral("ตั้งค่าลบวิดีโอ"), card));

    m_enabled = new SwitchRow(QStringLiteral("เปิดใช้งานการลบวิดีโออัตโนมัติ"),
                              QStringLiteral("เมื่อครบกำหนด ระบบจะลบไฟล์วิดีโอและ metadata ออกจากเครื่องอัตโนมัติ"), card);
    connect(m_enabled->toggle(), &QAbstractButton::toggled, this,
            [this](bool on) { fireAndForget(m_settings.setVideoAutoDeleteSettings({.enabled = on})); });
    layout->addWidget(m_enabled);

    layout->addWidget(sectionHeading(QStringLiteral("อายุไฟล์ก่อนลบ"), card));
    m_retention = choiceBox({}, card);
    // `activated` fires only on user choice, not on the programmatic selection in `render`, so
    // re-rendering never sends a write back. The day count is read from the item's data, not its
    // label, so an extra entry added by `render` works the same way.
    connect(m_retention, &QComboBox::activated, this, [this](int index) {
        fireAndForget(m_settings.setVideoAutoDeleteSettings({.retentionDays = m_retention->itemData(index).toInt()}));
    });
    auto* retentionField = labelledField(QStringLiteral("ลบวิดีโอที่เก่ากว่า"), m_retention, card);
    retentionField->setMaximumWidth(360);
    layout->addWidget(retentionField);

    layout->addWidget(sectionHeading(QStringLiteral("เวลาที่ให้ตรวจลบ"), card));
    auto* timeRow = new QHBoxLayout;
    timeRow->setSpacing(12);
    m_hour = choiceBox(clockChoices(24), card);
    m_minute = choiceBox(clockChoices(60), card);
    connect(m_hour, &QComboBox::activated, this, [this](int index) {
        fireAndForget(m_settings.setVideoAutoDeleteSettings({.hour = m_hour->itemData(index).toInt()}));
    });
    connect(m_minute, &QComboBox::activated, this, [this](int index) {
        fireAndForget(m_settings.setVideoAutoDeleteSettings({.minute = m_minute->itemData(index).toInt()}));
    });
    timeRow->addWidget(labelledField(QStringLiteral("ชั่วโมง"), m_hour, card), 1);
    timeRow->addWidget(labelledField(QStringLiteral("นาที"), m_minute, card), 1);
    // Both fields and the stretch have weight 1, so each field takes about a third of the row.
    timeRow->addStretch(1);
    layout->addLayout(timeRow);

    auto* box = new QFrame(card);
    AppTheme::setRole(box, "notice");
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 12, 16, 12);
    m_summary = new QLabel(box);
    m_summary->setWordWrap(true);
    boxLayout->addWidget(m_summary);
    layout->addWidget(box);

    contentLayout->addWidget(card);
    contentLayout->addStretch();

    // Every controller change re-renders the tab, including the ones this tab's own writes cause.
    connect(&m_settings, &ControllerBase::changed, this, &VideoAutoDeleteSettingsTab::render);
    render();
}

QString VideoAutoDeleteSettingsTab::summary() const { return m_summary->text(); }

void VideoAutoDeleteSettingsTab::render() {
    const auto& settings = m_settings.state();
    m_enabled->show(settings.videoAutoDeleteEnabled);
    {
        // A period stored by hand that is not one of the choices is listed as its own entry
        // rather than shown as a different period.
        const QSignalBlocker blocker(m_retention);
        // The list is rebuilt on each render, so an extra entry for an off-list value disappears
        // once the stored value is back among the choices.
        m_retention->clear();
        std::vector<int> days(retentionChoices.begin(), retentionChoices.end());
        // For example, a stored 100 is inserted and sorted between 90 and 120.
        if (std::find(days.begin(), days.end(), settings.videoAutoDeleteRetentionDays) == days.end()) {
            days.push_back(settings.videoAutoDeleteRetentionDays);
            std::sort(days.begin(), days.end());
        }
        for (const int value : days) m_retention->addItem(daysLabel(value), value);
    }
    // Selection happens after the blocker's scope; only the repopulating is silenced.
    showChoice(m_retention, settings.videoAutoDeleteRetentionDays);
    showChoice(m_hour, settings.videoAutoDeleteHour);
    showChoice(m_minute, settings.videoAutoDeleteMinute);
    m_summary->setText(summaryFor(settings));
}

// The factory ignores its QWidget* argument and creates the tab without a parent. It keeps
// `settings` by reference, so the controller must outlive every tab it makes.
SettingsPage autoDeleteSettingsPage(SettingsController& settings) {
    return {QStringLiteral("ลบวิดีโอ"), QStringLiteral("auto_delete"), AppPermission::settingsAutoDelete,
            [&settings](QWidget*) { return new VideoAutoDeleteSettingsTab(settings); }};
}

} // namespace corvanta
