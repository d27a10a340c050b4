/*
 * Shows a header with an add button over a scrolling column of account lines. setAccounts throws
 * away every line and builds new ones, one per account in the given order, highlighting the one
 * whose name matches the selection. A left click on a line emits accountChosen with that line's
 * name. The read accessors reach into a line through a cast, which holds because setAccounts is
 * the only place that adds lines.
 */
#include "features/users/presentation/user_list_card.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "features/users/presentation/users_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// One account's line; a click anywhere on it chooses the account.
class AccountLine final : public QFrame {
public:
    // Colors, the icon tint and the highlight are fixed at construction, so a change of selection
    // needs a new line.
    AccountLine(const UserAccount& account, bool selected, const ThemeColors& colors, QWidget* parent)
        : QFrame(parent), m_selected(selected) {
        setObjectName(QStringLiteral("accountLine"));
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("#accountLine { background: %1; border-radius: 14px; }")
                          .arg(selected ? colors.primaryContainer.name() : QStringLiteral("transparent")));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 8, 12, 8);
        layout->setSpacing(12);
        auto* icon = new QLabel(this);
        icon->setPixmap(iconPixmap(QStringLiteral("person"), selected ? colors.primary : colors.mutedText, 24));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_name = new QLabel(account.username, this);
        AppTheme::setRole(m_name, "strong");
        // The count is the size of the permission set; for example, three permissions read "3"
        // followed by the suffix.
        m_count = new QLabel(QString::number(account.permissions.size()) + QStringLiteral(" สิทธิ์"), this);
        AppTheme::setRole(m_count, "muted");
        texts->addWidget(m_name);
        texts->addWidget(m_count);
        layout->addWidget(icon);
        layout->addLayout(texts, 1);
        m_username = account.username;
    }

    std::function<void(const QString&)> onChosen;
    QLabel* m_name;
    QLabel* m_count;
    QString m_username;
    bool m_selected;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A line is chosen only on a left-button release inside it, so pressing and then dragging
        // off the line chooses nothing. A line without onChosen ignores clicks.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onChosen)
            onChosen(m_username);
    }
};

// This is a static cast with no check, valid only for widgets taken from m_lines.
AccountLine* asLine(QWidget* widget) { return static_cast<AccountLine*>(widget); }

} // namespace

UserListCard::UserListCard(QWidget* parent) : QFrame(parent) {
    const auto colors = AppTheme::of(parent).colors();
    AppTheme::setRole(this, "card");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("รายการผู้ใช้"), this);
    AppTheme::setRole(title, "title");
    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("addUserButton"));
    m_add->setIcon(themedIcon(QStringLiteral("person_add"), colors.primary, 24));
    m_add->setIconSize(QSize(24, 24));
    m_add->setToolTip(QStringLiteral("เพิ่มผู้ใช้"));
    m_add->setCursor(Qt::PointingHandCursor);
    AppTheme::setVariant(m_add, "icon");
    connect(m_add, &QToolButton::clicked, this, &UserListCard::addRequested);
    header->addWidget(title, 1);
    header->addWidget(m_add);
    layout->addLayout(header);
    auto* divider = new QFrame(this);
    AppTheme::setRole(divider, "divider");
    layout->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }") +
                          thinScrollBars(colors));
    auto* body = new QWidget(scroll);
    m_linesLayout = new QVBoxLayout(body);
    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    m_linesLayout->setSpacing(4);
    // The stretch stays last and keeps the lines packed at the top.
    m_linesLayout->addStretch();
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
}

void UserListCard::setAccounts(const QList<UserAccount>& users, const std::optional<QString>& selectedUsername) {
    for (auto* line : m_lines) {
        m_linesLayout->removeWidget(line);
        // Old lines are removed and hidden at once so they do not show beside the new ones before
        // deletion runs.
        line->hide();
        line->deleteLater(); // may be the line whose click brought us here
    }
    m_lines.clear();
    const auto colors = AppTheme::of(this).colors();
    for (const auto& user : users) {
        // With no selection, the comparison is false for every account, so no line is highlighted.
        auto* line = new AccountLine(user, user.username == selectedUsername, colors, this);
        line->onChosen = [this](const QString& name) { Q_EMIT accountChosen(name); };
        // Inserting at the count of lines so far puts each line just before the stretch. With two
        // lines the layout is line, line, stretch, and the third line goes to index 2.
        m_linesLayout->insertWidget(static_cast<int>(m_lines.size()), line);
        m_lines.push_back(line);
    }
}

// line uses at, so an index outside 0 to lineCount()-1 throws std::out_of_range.
QString UserListCard::lineName(int index) const { return asLine(line(index))->m_name->text(); }
QString UserListCard::lineCountText(int index) const { return asLine(line(index))->m_count->text(); }
bool UserListCard::isLineSelected(int index) const { return asLine(line(index))->m_selected; }

} // namespace corvanta
