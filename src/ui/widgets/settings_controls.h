#pragma once

#include <QAbstractButton>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QIcon;
class QPixmap;
class QPushButton;

namespace corvanta {

// An on/off switch: a rounded track with a knob, checkable, toggled by a click.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A title and a smaller line under it, with a switch at the end of the row (and, when given, an
// icon at its start).
class SwitchRow final : public QWidget {
    Q_OBJECT
public:
    SwitchRow(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    [[nodiscard]] ToggleSwitch* toggle() const { return m_toggle; }
    // Shows `checked` without reporting it as the user's click.
    void show(bool checked);
    void setSubtitle(const QString& subtitle);
    [[nodiscard]] QString subtitle() const;
    void setLeadingIcon(const QPixmap& icon);

private:
    QLabel* m_icon;
    QLabel* m_subtitle;
    ToggleSwitch* m_toggle;
};

using Choices = std::vector<std::pair<QString, QVariant>>;

// A drop-down of fixed choices (label, stored value).
[[nodiscard]] QComboBox* choiceBox(const Choices& choices, QWidget* parent);
// Shows the choice whose value is `value` without reporting a change; no selection when none has it.
void showChoice(QComboBox* box, const QVariant& value);

// A field with its label above it (and an icon before the label when given).
[[nodiscard]] QWidget* labelledField(const QString& label, QWidget* field, QWidget* parent,
                                     const QString& icon = {});

// Fills `tab` with a frameless scroll area and returns the page inside it, with no layout yet.
[[nodiscard]] QWidget* scrollingPage(QWidget* tab);

// A white (or dark) card with a vertical layout.
[[nodiscard]] QFrame* settingsCard(QWidget* parent);
[[nodiscard]] QLabel* cardHeading(const QString& text, QWidget* parent);
// The heading of one section inside a card.
[[nodiscard]] QLabel* sectionHeading(const QString& text, QWidget* parent);
// The look of a segmented single choice (checkable buttons side by side) in `themed`'s theme.
[[nodiscard]] QString segmentStyleSheet(const QWidget* themed);

// A scroll area with a thin scroll bar in `themed`'s theme (and its own background showing through).
[[nodiscard]] QString thinScrollAreaStyleSheet(const QWidget* themed);

// A thin line between the sections of a card.
[[nodiscard]] QFrame* cardDivider(QWidget* parent);

// A wrapping label with a theme role (none: plain text).
[[nodiscard]] QLabel* roleLabel(const QString& text, const char* role, QWidget* parent);
// A button of a theme variant with room for a leading icon of `buttonIconSize` pixels.
inline constexpr int buttonIconSize = 20;
[[nodiscard]] QPushButton* iconTextButton(const QString& text, const char* variant, QWidget* parent);
// `glyph` as such a button's icon, with the gap before the text the style leaves out.
[[nodiscard]] QIcon iconTextButtonIcon(const QPixmap& glyph);

} // namespace corvanta
