/*
 * Builds the form for one account or a new one: name and password fields, a read-only table with
 * one checkbox per permission, a save button, and a delete button for existing accounts only.
 * Ticking a box changes m_permissions at once, so the set always matches the boxes. Save sends the
 * raw typed name, the password and that set in submitRequested and leaves every check to the
 * receiver. Resizing switches the two fields between side by side and stacked.
 */
#include "features/users/presentation/user_editor.h"

#include "ui/widgets/accessible_name.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "features/users/presentation/users_style.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// Below this width the two fields are stacked.
constexpr int sideBySideFieldsWidth = 560;

// Puts the label above the field in a small box. When labelOut is given, it receives the label so
// the caller can read its text later, as passwordLabelText does.
QWidget* labelledField(const QString& label, QLineEdit* field, QLabel** labelOut, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* text = new QLabel(label, box);
    AppTheme::setRole(text, "fieldLabel");
    layout->addWidget(text);
    layout->addWidget(field);
    if (labelOut) *labelOut = text;
    return box;
}

} // namespace

UserEditor::UserEditor(std::optional<UserAccount> account, QWidget* parent)
    : QFrame(parent), m_account(std::move(account)) {
    const auto colors = AppTheme::of(parent).colors();
    AppTheme::setRole(this, "card");
    // The boxes start from the account's own set; a new account starts with none ticked.
    if (m_account) m_permissions = m_account->permissions;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);

    m_title = new QLabel(m_account ? QStringLiteral("แก้ไขผู้ใช้") : QStringLiteral("เพิ่มผู้ใช้ใหม่"), this);
    AppTheme::setRole(m_title, "title");
    layout->addWidget(m_title);

    m_name = new QLineEdit(m_account ? m_account->username : QString(), this);
    m_name->setObjectName(QStringLiteral("userNameField"));
    // The initial account keeps its name: sign-in help and the delete guard rely on it.
    m_name->setEnabled(!(m_account && m_account->username == QLatin1String("admin")));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    // It is created without a parent and is owned once it is added to the card's layout.
    // resizeEvent only changes its direction.
    m_fields = new QBoxLayout(QBoxLayout::LeftToRight);
    m_fields->setSpacing(12);
    m_fields->addWidget(labelledField(QStringLiteral("User name"), m_name, nullptr, this), 1);
    // An existing account's password label differs from a new one's, because an empty field keeps
    // the stored password.
    m_fields->addWidget(labelledField(m_account ? QStringLiteral("Password ใหม่ (เว้นว่างไว้หากไม่เปลี่ยน)")
                                                : QStringLiteral("Password"),
                                      m_password, &m_passwordLabel, this),
                        1);
    layout->addLayout(m_fields);

    auto* heading = new QLabel(QStringLiteral("Permission"), this);
    AppTheme::setRole(heading, "strong");
    layout->addWidget(heading);

    const auto all = allValues<AppPermission>();
    // There is one row per value from allValues, in that order. permissionBox looks a box up by
    // the enum's integer value, so it finds the right box only while each value equals its
    // position in allValues.
    m_table = new QTableWidget(static_cast<int>(all.size()), 2, this);
    m_table->setObjectName(QStringLiteral("permissionTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("สิทธิ์การเข้าใช้งาน"), QStringLiteral("อนุญาต")});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The table takes no input of its own; only the checkboxes in column 1 can change anything.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setMinimumHeight(120); // a short window keeps its size; the table scrolls
    m_table->setStyleSheet(QStringLiteral("QTableWidget { background: transparent; border: 1px solid %1;"
                                          " border-radius: 12px; color: %2; }"
                                          "QTableWidget::item { border: none; padding-left: 12px; }"
                                          "QHeaderView, QHeaderView::section { background: %3; }"
                                          "QHeaderView::section { border: none; border-bottom: 1px solid %1;"
                                          " padding: 8px 12px; font-weight: 600; color: %2; }")
                               .arg(colors.inputBorder.name(), colors.onSurface.name(), colors.card.name()) +
                           thinScrollBars(colors));
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (std::size_t row = 0; row < all.size(); ++row) {
        const auto permission = all[row];
        auto* label = new QTableWidgetItem(permissionLabel(permission));
        m_table->setItem(static_cast<int>(row), 0, label);
        auto* cell = new QWidget(m_table);
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(8, 0, 8, 0);
        auto* box = new QCheckBox(cell);
        box->setChecked(m_permissions.contains(permission));
        setAccessibleNameIfSupported(box, permissionLabel(permission));
        // The permission is captured by value for each row, so each box adds or removes only its
        // own permission.
        connect(box, &QCheckBox::toggled, this, [this, permission](bool on) {
            if (on)
                m_permissions.insert(permission);
            else
                m_permissions.remove(permission);
        });
        cellLayout->addWidget(box, 0, Qt::AlignCenter);
        m_table->setCellWidget(static_cast<int>(row), 1, cell);
        m_boxes.push_back(box);
    }
    layout->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_save = new QPushButton(themedIcon(QStringLiteral("save"), colors.onPrimary, 20), QStringLiteral("บันทึก"), this);
    AppTheme::setVariant(m_save, "filled");
    m_save->setCursor(Qt::PointingHandCursor);
    // Nothing is trimmed or checked here; the name and password go out exactly as typed.
    connect(m_save, &QPushButton::clicked, this, [this] {
        Q_EMIT submitRequested(Edit{m_name->text(), m_password->text(), m_permissions});
    });
    buttons->addWidget(m_save);
    // Without an account, m_delete stays null, which is what deleteButton reports.
    if (m_account) {
        m_delete = new QPushButton(themedIcon(QStringLiteral("delete"), colors.primary, 20), QStringLiteral("ลบผู้ใช้"),
                                   this);
        AppTheme::setVariant(m_delete, "outlined");
        m_delete->setCursor(Qt::PointingHandCursor);
        connect(m_delete, &QPushButton::clicked, this, &UserEditor::deleteRequested);
        buttons->addWidget(m_delete);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
}

QString UserEditor::identity() const { return m_account ? m_account->username : QStringLiteral("new"); }
QString UserEditor::titleText() const { return m_title->text(); }
QString UserEditor::passwordLabelText() const { return m_passwordLabel->text(); }

QCheckBox* UserEditor::permissionBox(AppPermission permission) const {
    // at throws std::out_of_range for a value past the last row.
    return m_boxes.at(static_cast<std::size_t>(permission));
}

void UserEditor::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // This is judged by the editor's own width: at 600 pixels the fields sit side by side, and at
    // 500 they stack.
    m_fields->setDirection(event->size().width() >= sideBySideFieldsWidth ? QBoxLayout::LeftToRight
                                                                          : QBoxLayout::TopToBottom);
}

} // namespace corvanta
