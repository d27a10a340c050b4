/*
 * Builds the general settings page: a borderless scroll area holding an appearance card and, below
 * it, the version card passed in. The card offers an exclusive row of theme buttons, the read-only
 * application name, and shop and station fields. The fields are saved when editing finishes or
 * when Save is pressed, and each save is followed by a message on the tab's MessageBar. The
 * controller's changed signal re-renders only the theme choice and the application name. Styles
 * and icons are rebuilt on show and on palette or style changes, so they follow the window's
 * theme.
 */
#include "features/settings/presentation/general_settings_tab.h"

#include "ui/widgets/accessible_name.h"

#include "ui/widgets/message_bar.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/settings_controls.h"
#include "core/async/fire_and_forget.h"
#include "features/settings/domain/settings_controller.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvanta {

namespace {

constexpr int kCardPadding = 24;

} // namespace

GeneralSettingsTab::GeneralSettingsTab(SettingsController& settings, QWidget* versionCard, QWidget* parent)
    : QWidget(parent), m_settings(settings) {
    setObjectName(QStringLiteral("GeneralSettingsTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = m_scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("generalSettingsContent"));
    // The content and the viewport paint nothing, so the page's own background shows behind the
    // cards.
    content->setStyleSheet(QStringLiteral("#generalSettingsContent { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 24);
    column->setSpacing(16);
    // The card must be built before applyLocalStyles, renderTheme and refreshIcons below, because
    // they use the buttons, label and actions it creates.
    column->addWidget(buildAppearanceCard());
    if (versionCard) {
        // Reparented into content, so the card is laid out and destroyed with the page.
        versionCard->setParent(content);
        column->addWidget(versionCard);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    m_messageBar = new MessageBar(this);

    // Only the theme segments and the application name follow the controller, so a change never
    // overwrites text being typed in the two fields.
    connect(&m_settings, &ControllerBase::changed, this, &GeneralSettingsTab::renderTheme);
    applyLocalStyles();
    renderTheme();
    refreshIcons();
}

QWidget* GeneralSettingsTab::buildAppearanceCard() {
    const auto& settings = m_settings.state();
    auto* card = new QFrame(this);
    AppTheme::setRole(card, "card");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(12);
    column->addWidget(roleLabel(QStringLiteral("รูปแบบการแสดงผล"), "title", card));

    auto* segments = new QHBoxLayout;
    segments->setSpacing(8);
    m_themeSegments = new QButtonGroup(card);
    m_themeSegments->setExclusive(true);
    // Each button's id in the group is the mode's underlying value (system 0, light 1, dark 2).
    // renderTheme and the click handler cast between the two.
    const std::array<std::pair<AppThemeModePreference, const char*>, 3> modes{{
        {AppThemeModePreference::system, "System"},
        {AppThemeModePreference::light, "Light"},
        {AppThemeModePreference::dark, "Dark"},
    }};
    for (const auto& [mode, text] : modes) {
        auto* segment = new QPushButton(QString::fromLatin1(text), card);
        segment->setObjectName(QStringLiteral("themeSegment_") + nameText(mode));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        m_themeSegments->addButton(segment, static_cast<int>(mode));
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    // The exclusive group has already checked the clicked button, and the task is started without
    // waiting for it.
    connect(m_themeSegments, &QButtonGroup::idClicked, this, [this](int id) {
        fireAndForget(m_settings.setThemeMode(static_cast<AppThemeModePreference>(id)));
    });
    column->addLayout(segments);

    column->addSpacing(4);
    column->addWidget(roleLabel(QStringLiteral("Application name"), "strong", card));
    m_applicationName = roleLabel(settings.applicationName, "muted", card);
    m_applicationName->setObjectName(QStringLiteral("applicationName"));
    column->addWidget(m_applicationName);
    column->addSpacing(4);

    // Returns a new layout with the caption over the edit. It hands the created edit and its empty
    // leading icon action back through the reference parameters, which is how m_shopField,
    // m_stationField and their icons get set. refreshIcons fills in the icons later.
    const auto field = [card](const QString& label, const QString& hint, const QString& text, QLineEdit*& edit,
                              QAction*& icon, const char* name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(6);
        auto* caption = roleLabel(label, "fieldLabel", card);
        edit = new QLineEdit(text, card);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(hint);
        setAccessibleNameIfSupported(edit, label);
        icon = edit->addAction(QIcon(), QLineEdit::LeadingPosition);
        caption->setBuddy(edit);
        box->addWidget(caption);
        box->addWidget(edit);
        return box;
    };
    auto* fields = new QHBoxLayout;
    fields->setSpacing(16);
    // Both fields take stretch 1 and share the width; the Save button keeps its own size and sits
    // on the fields' bottom edge.
    fields->addLayout(field(QStringLiteral("Shop name"), QStringLiteral("ชื่อร้านค้า"), settings.shopName, m_shopField,
                            m_shopIcon, "shopField"),
                      1);
    fields->addLayout(field(QStringLiteral("Packing number"), QStringLiteral("หมายเลขหรือชื่อสถานีแพ็ก"),
                            settings.stationName, m_stationField, m_stationIcon, "stationField"),
                      1);
    m_save = iconTextButton(QStringLiteral("บันทึก"), "filled", card);
    m_save->setObjectName(QStringLiteral("saveGeneralSettings"));
    fields->addWidget(m_save, 0, Qt::AlignBottom);
    column->addLayout(fields);

    // Like every other tab, an edit is stored as soon as it is done (Enter, or leaving the field
    // for another field, tab or page): nothing typed is lost for want of a Save. The controller trims.
    connect(m_shopField, &QLineEdit::editingFinished, this, [this] {
        // Nothing is saved and no message is shown when the trimmed text equals the stored name.
        // For example, a stored Shop and a typed Shop followed by spaces compare equal.
        if (m_shopField->text().trimmed() == m_settings.state().shopName) return;
        // Only shopName is filled in; stationName stays unset, so that field is not part of the
        // change.
        fireAndForget(saveField({.shopName = m_shopField->text()}));
    });
    connect(m_stationField, &QLineEdit::editingFinished, this, [this] {
        if (m_stationField->text().trimmed() == m_settings.state().stationName) return;
        fireAndForget(saveField({.stationName = m_stationField->text()}));
    });
    // Save sends both fields as typed, whether or not they differ from the stored ones.
    connect(m_save, &QPushButton::clicked, this, [this] { fireAndForget(saveGeneralSettings()); });
    return card;
}

QCoro::Task<> GeneralSettingsTab::saveGeneralSettings() {
    // The tab may be destroyed while the save awaits. The guard is checked after resuming, before
    // m_messageBar is touched.
    QPointer<GeneralSettingsTab> self(this);
    SettingsController::GeneralSettings changes{.shopName = m_shopField->text(), .stationName = m_stationField->text()};
    auto saving = m_settings.setGeneralSettings(std::move(changes));
    co_await std::move(saving);
    if (!self) co_return;
    m_messageBar->showMessage(QStringLiteral("บันทึกข้อมูลแล้ว"));
}

QCoro::Task<> GeneralSettingsTab::saveField(SettingsController::GeneralSettings change) {
    QPointer<GeneralSettingsTab> self(this);
    auto saving = m_settings.setGeneralSettings(std::move(change));
    co_await std::move(saving);
    if (self) m_messageBar->showMessage(QStringLiteral("บันทึกข้อมูลแล้ว"));
}

void GeneralSettingsTab::renderTheme() {
    const auto mode = m_settings.state().themeMode;
    // A mode with no matching button id leaves the current check as it is.
    if (auto* segment = m_themeSegments->button(static_cast<int>(mode))) segment->setChecked(true);
    m_applicationName->setText(m_settings.state().applicationName);
}

void GeneralSettingsTab::applyLocalStyles() {
    // A segmented choice and a thin scroll bar in both themes' own colours.
    const auto segmentStyle = segmentStyleSheet(this);
    for (auto* segment : m_themeSegments->buttons()) segment->setStyleSheet(segmentStyle);
    m_scroll->setStyleSheet(thinScrollAreaStyleSheet(this));
}

void GeneralSettingsTab::refreshIcons() {
    const auto colors = AppTheme::of(this).colors();
    m_shopIcon->setIcon(themedIcon(QStringLiteral("store"), colors.mutedText, buttonIconSize));
    m_stationIcon->setIcon(themedIcon(QStringLiteral("inventory"), colors.mutedText, buttonIconSize));
    // Icons are recoloured from the current theme: muted text for the field icons and the
    // on-primary colour for the filled Save button.
    m_save->setIcon(iconTextButtonIcon(iconPixmap(QStringLiteral("save"), colors.onPrimary, buttonIconSize)));
}

void GeneralSettingsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Built before it joined the themed window; take the window's theme now.
    applyLocalStyles();
    refreshIcons();
}

void GeneralSettingsTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new theme arrives as a new palette; the icons follow it.
    if (event->type() == QEvent::PaletteChange) applyLocalStyles();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) refreshIcons();
}

// The settings controller is captured by reference and must outlive every tab made from this page.
// versionCard is called once for each tab made, so each tab gets its own card. The screen argument
// is not used.
SettingsPage generalSettingsPage(SettingsController& settings, std::function<QWidget*()> versionCard) {
    return {QStringLiteral("ทั่วไป"), QStringLiteral("tune"), AppPermission::settingsGeneral,
            [&settings, versionCard](QWidget*) {
                return new GeneralSettingsTab(settings, versionCard ? versionCard() : nullptr);
            }};
}

} // namespace corvanta
