/*
 * Building blocks for settings pages: a painted toggle switch, a row pairing a title with it,
 * value-bound combo boxes, labelled fields, scrolling pages, cards, headings and theme-coloured
 * style sheets. Most helpers create a parented widget, give it an AppTheme role or variant, and
 * return it for the caller to place in a layout. SwitchRow::show and showChoice change state under
 * a QSignalBlocker, so programmatic updates emit no change signals. iconTextButton and
 * iconTextButtonIcon share one gap constant, so the button's icon size matches the padded pixmap.
 */
#include "ui/widgets/settings_controls.h"

#include "ui/widgets/accessible_name.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace corvanta {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // A fixed policy keeps the switch at its 46×26 size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const { return {46, 26}; }

void ToggleSwitch::paintEvent(QPaintEvent*) {
    const auto colors = AppTheme::of(this).colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset keeps the antialiased edge inside the widget, and a radius of half the height
    // makes both ends round.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? colors.primary : colors.divider;
    // A disabled switch dims its track to 40% opacity while the knob stays white.
    if (!isEnabled()) fill.setAlphaF(0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    // The knob is 6 px shorter than the track and sits 3 px in from the edges. At 26 px high the
    // track is 24 and the knob 18, at the right when checked.
    const qreal knob = track.height() - 6;
    const qreal x = isChecked() ? track.right() - 3 - knob : track.left() + 3;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
}

SwitchRow::SwitchRow(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->hide();
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, this);
    AppTheme::setRole(titleLabel, "strong");
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    // Created empty and then filled by setSubtitle, so an empty subtitle starts hidden.
    m_subtitle = new QLabel(this);
    AppTheme::setRole(m_subtitle, "muted");
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_subtitle);
    setSubtitle(subtitle);
    layout->addLayout(texts, 1);
    m_toggle = new ToggleSwitch(this);
    // The switch shows no text, so it is named after the row's title for screen readers.
    setAccessibleNameIfSupported(m_toggle, title);
    layout->addWidget(m_toggle, 0, Qt::AlignVCenter);
}

void SwitchRow::show(bool checked) {
    // Blocked signals mean toggled and clicked are not emitted. update repaints the knob in its
    // new place.
    const QSignalBlocker blocker(m_toggle);
    m_toggle->setChecked(checked);
    m_toggle->update();
}

void SwitchRow::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    // An empty subtitle hides its label, leaving the title alone without the spacing.
    m_subtitle->setHidden(subtitle.isEmpty());
}

QString SwitchRow::subtitle() const { return m_subtitle->text(); }

void SwitchRow::setLeadingIcon(const QPixmap& icon) {
    m_icon->setPixmap(icon);
    // A null pixmap hides the icon slot, so clearing the icon also removes its spacing.
    m_icon->setHidden(icon.isNull());
}

QComboBox* choiceBox(const Choices& choices, QWidget* parent) {
    auto* box = new QComboBox(parent);
    // Items keep the order of choices, and each value is stored as the item's user data, where
    // showChoice looks it up.
    for (const auto& [label, value] : choices) box->addItem(label, value);
    box->setMinimumHeight(40);
    return box;
}

void showChoice(QComboBox* box, const QVariant& value) {
    const QSignalBlocker blocker(box);
    // findData returns -1 when no item holds the value, and index -1 clears the selection.
    box->setCurrentIndex(box->findData(value));
}

QWidget* labelledField(const QString& label, QWidget* field, QWidget* parent, const QString& icon) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    if (!icon.isEmpty()) {
        auto* glyph = new QLabel(holder);
        // A 16 px glyph tinted with the muted text colour of the parent's theme.
        glyph->setPixmap(iconPixmap(icon, AppTheme::of(parent).colors().mutedText, 16));
        head->addWidget(glyph);
    }
    auto* text = new QLabel(label, holder);
    AppTheme::setRole(text, "fieldLabel");
    // As the field's buddy, the label's mnemonic moves focus to the field.
    text->setBuddy(field);
    head->addWidget(text, 1);
    layout->addLayout(head);
    // The field is re-parented into the holder, which then owns it.
    field->setParent(holder);
    layout->addWidget(field);
    return holder;
}

QWidget* scrollingPage(QWidget* tab) {
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(tab);
    // A resizable widget makes the page follow the viewport's width and scroll vertically as it
    // grows.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    AppTheme::setRole(content, "page");
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return content;
}

QFrame* settingsCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    AppTheme::setRole(card, "card");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(14);
    return card;
}

QLabel* cardHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    AppTheme::setRole(label, "title");
    label->setWordWrap(true);
    return label;
}

QLabel* sectionHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    AppTheme::setRole(label, "strong");
    label->setWordWrap(true);
    return label;
}

QString segmentStyleSheet(const QWidget* themed) {
    const auto colors = AppTheme::of(themed).colors();
    // The placeholders are filled in order: text, border, checked background (also the checked
    // border), checked text and disabled text, each as a #rrggbb name.
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                          " border-radius: 16px; padding: 6px 18px; font-weight: 600; }"
                          "QPushButton:checked { background: %3; color: %4; border-color: %3; }"
                          "QPushButton:disabled { color: %5; }")
        .arg(colors.onSurface.name(), colors.inputBorder.name(), colors.primaryContainer.name(),
             colors.onPrimaryContainer.name(), colors.disabledText.name());
}

QString thinScrollAreaStyleSheet(const QWidget* themed) {
    // Arrow buttons get zero height and page areas no background, leaving an 8 px track whose
    // handle is rounded and at least 32 px tall.
    return QStringLiteral("QScrollArea { background: transparent; }"
                          "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                          "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 32px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(AppTheme::of(themed).colors().divider.name());
}

QFrame* cardDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    AppTheme::setRole(line, "divider");
    // A one-pixel line whose colour comes from the divider role's style.
    line->setFixedHeight(1);
    return line;
}

QLabel* roleLabel(const QString& text, const char* role, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // A null role leaves the label's default look.
    if (role) AppTheme::setRole(label, role);
    label->setWordWrap(true);
    return label;
}

namespace {
constexpr int kButtonIconGap = 8; // the style sets a button's icon right against its text
}

QPushButton* iconTextButton(const QString& text, const char* variant, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    AppTheme::setVariant(button, variant);
    // The icon slot is widened by the gap, 28×20, which matches the proportions of the pixmap
    // iconTextButtonIcon makes: glyph at the left, then 8 px of space before the text.
    button->setIconSize(QSize(buttonIconSize + kButtonIconGap, buttonIconSize));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QIcon iconTextButtonIcon(const QPixmap& glyph) { return paddedButtonIcon(glyph, kButtonIconGap); }

} // namespace corvanta
