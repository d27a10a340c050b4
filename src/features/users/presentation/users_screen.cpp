/*
 * Runs the user management page. render picks one face from the signed-in account's permissions
 * and the load state, rebuilds the body when the face changes, and in the accounts face fills the
 * list card and keeps one UserEditor for the selected account. Saving and deleting run as
 * coroutines: they reload the stored list, check the name-clash, last-manager and admin rules
 * against it, hash a newly typed password, store the result and then rebuild the view. m_writing
 * stops submit and remove from starting a second write while one is under way. The coroutines
 * check a QPointer to this after their awaits before touching members.
 */
#include "features/users/presentation/users_screen.h"

#include "ui/widgets/confirm_dialog.h"

#include "ui/widgets/message_bar.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/progress_spinner.h"
#include "core/async/fire_and_forget.h"
#include "core/errors/app_error.h"
#include "features/auth/domain/auth_controller.h"
#include "features/auth/domain/user_repository.h"
#include "features/users/domain/user_list.h"
#include "features/users/presentation/user_list_card.h"
#include "features/users/presentation/users_style.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>

namespace corvanta {

namespace {

const QString loadFailedText = QStringLiteral("อ่านรายชื่อผู้ใช้ไม่สำเร็จ: ");
const QString writeFailedText = QStringLiteral("บันทึกรายชื่อผู้ใช้ไม่สำเร็จ: ");

} // namespace

UsersScreen::UsersScreen(AuthController& auth, UserRepository& accounts, ProfilePanel profilePanel, QWidget* parent)
    : QWidget(parent), m_auth(auth), m_accounts(accounts), m_profilePanel(std::move(profilePanel)) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_messageBar = new MessageBar(this);
    // Every change the auth controller reports re-renders, which may switch the face.
    connect(&m_auth, &ControllerBase::changed, this, &UsersScreen::render);
    render();
    // The first render happens before the load finishes; load renders again when it does.
    fireAndForget(load());
}

QCoro::Task<> UsersScreen::load() {
    QPointer<UsersScreen> self(this);
    QList<UserAccount> users;
    std::optional<QString> failure;
    try {
        users = co_await m_accounts.loadUsers();
    } catch (...) {
        // Nothing can be saved from here until the list reads again: saving would overwrite it.
        failure = loadFailedText + errorText(std::current_exception());
    }
    // The screen may be destroyed while the load awaits; in that case nothing is touched.
    if (!self) co_return;
    m_loadError = failure;
    // On failure, users stays empty and m_loadError makes render choose the failed face.
    m_users = std::move(users);
    // A selection made in the meantime is kept. Otherwise the first account is chosen, e.g. admin
    // from a list of admin and bob.
    if (!m_selectedUsername && !m_users.isEmpty()) m_selectedUsername = m_users.first().username;
    m_loading = false;
    render();
}

void UsersScreen::render() {
    const auto& auth = m_auth.state();
    // The order matters: without the user-management permission, the profile face wins even while
    // loading or after a failed load.
    if (!auth.has(AppPermission::userManagement))
        m_face = Face::profile;
    else if (m_loading)
        m_face = Face::loading;
    else if (m_loadError)
        m_face = Face::loadFailed;
    else
        m_face = Face::accounts;
    // The profile follows the signed-in account, so it is always made afresh.
    if (m_builtFace != m_face || m_face == Face::profile) buildFace(m_face);
    // The list is refilled on every render in the accounts face, even when the body was not
    // rebuilt.
    if (m_face == Face::accounts) renderAccounts();
}

void UsersScreen::buildFace(Face face) {
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater(); // may hold the sender of what brought us here
    }
    // These pointers are cleared because the widgets they name belong to the old body, which is
    // about to be deleted. Later code tests them for null.
    m_profile = nullptr;
    m_list = nullptr;
    m_editor = nullptr;
    m_columns = nullptr;
    m_signOut = nullptr;
    m_loadErrorLabel = nullptr;
    m_builtFace = face;
    const auto colors = AppTheme::of(this).colors();
    m_body = new QWidget(this);
    auto* layout = new QVBoxLayout(m_body);

    if (face == Face::profile) {
        layout->setContentsMargins(0, 0, 0, 0);
        // With no signed-in account, the profile face stays empty.
        if (const auto& user = m_auth.state().currentUser) {
            m_profile = m_profilePanel(*user, m_body);
            layout->addWidget(m_profile);
        }
    } else if (face == Face::loading) {
        layout->addWidget(new ProgressSpinner(48, m_body), 0, Qt::AlignCenter);
    } else {
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(8);
        auto* header = new QHBoxLayout;
        auto* title = new QLabel(QStringLiteral("ผู้ใช้และสิทธิ์การใช้งาน"), m_body);
        AppTheme::setRole(title, "headline");
        m_signOut = new QToolButton(m_body);
        m_signOut->setObjectName(QStringLiteral("usersSignOutButton"));
        m_signOut->setIcon(themedIcon(QStringLiteral("logout"), colors.onPrimaryContainer, 22));
        m_signOut->setIconSize(QSize(22, 22));
        m_signOut->setToolTip(QStringLiteral("ออกจากระบบ"));
        m_signOut->setCursor(Qt::PointingHandCursor);
        m_signOut->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 20px;"
                                                " padding: 9px; }")
                                     .arg(colors.primaryContainer.name()));
        connect(m_signOut, &QToolButton::clicked, this, &UsersScreen::signOutRequested);
        header->addWidget(title, 1);
        header->addWidget(m_signOut);
        layout->addLayout(header);
        auto* subtitle = new QLabel(QStringLiteral("กำหนดบัญชี รหัสผ่าน และสิทธิ์ของแต่ละฟังก์ชันในโปรแกรม"), m_body);
        AppTheme::setRole(subtitle, "muted");
        subtitle->setWordWrap(true);
        layout->addWidget(subtitle);
        layout->addSpacing(8);
        if (face == Face::loadFailed) {
            auto* card = new QFrame(m_body);
            AppTheme::setRole(card, "card");
            auto* cardLayout = new QHBoxLayout(card);
            cardLayout->setContentsMargins(20, 20, 20, 20);
            auto* icon = new QLabel(card);
            icon->setPixmap(iconPixmap(QStringLiteral("error"), colors.error, 28));
            m_loadErrorLabel = new QLabel(m_loadError.value_or(QString()), card);
            AppTheme::setRole(m_loadErrorLabel, "error");
            m_loadErrorLabel->setWordWrap(true);
            m_loadErrorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
            cardLayout->addWidget(icon, 0, Qt::AlignTop);
            cardLayout->addWidget(m_loadErrorLabel, 1);
            layout->addWidget(card);
            layout->addStretch();
        } else {
            // Scrolls only when the window is shorter than the cards can shrink to.
            auto* scroll = new QScrollArea(m_body);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setStyleSheet(
                QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#usersColumns { background: transparent; }") +
                thinScrollBars(colors));
            auto* columns = new QWidget(scroll);
            columns->setObjectName(QStringLiteral("usersColumns"));
            // The first direction follows the current width; resizeEvent changes it later.
            m_columns = new QBoxLayout(isSideBySide() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, columns);
            m_columns->setContentsMargins(0, 0, 0, 0);
            m_columns->setSpacing(16);
            scroll->setWidget(columns);
            m_list = new UserListCard(m_body);
            // The add button selects none, which renderAccounts turns into an editor for a new
            // account.
            connect(m_list, &UserListCard::addRequested, this, [this] { select(std::nullopt); });
            connect(m_list, &UserListCard::accountChosen, this, [this](const QString& name) { select(name); });
            m_columns->addWidget(m_list);
            layout->addWidget(scroll, 1);
        }
    }
    m_layout->addWidget(m_body);
    m_body->show();
    // A null event skips the base handler and only applies the width-dependent layout to the new
    // body.
    resizeEvent(nullptr);
}

void UsersScreen::renderAccounts() {
    m_list->setAccounts(m_users, m_selectedUsername);
    const auto* edited = findAccount(m_users, m_selectedUsername);
    // If the selected name is no longer in the list, editedName is none and a new-account editor
    // appears; for example, bob was selected but is gone after a reload.
    const auto editedName = edited ? std::optional<QString>(edited->username) : std::nullopt;
    // The editor survives renders that leave the edited account the same, so typed text is kept
    // when an unrelated auth change re-renders.
    if (m_editor && m_editorAccount == editedName) return;
    // A new editor for every selection: unsaved edits of the previous one are dropped.
    dropEditor();
    m_editorAccount = editedName;
    m_editor = new UserEditor(edited ? std::optional<UserAccount>(*edited) : std::nullopt, m_body);
    connect(m_editor, &UserEditor::submitRequested, this, &UsersScreen::submit);
    connect(m_editor, &UserEditor::deleteRequested, this, &UsersScreen::askToRemove);
    // Stretch 1 gives the editor the room the list leaves over.
    m_columns->addWidget(m_editor, 1);
    m_editor->show();
}

void UsersScreen::dropEditor() {
    if (!m_editor) return;
    m_columns->removeWidget(m_editor);
    m_editor->hide();
    m_editor->deleteLater(); // may be the sender of what brought us here
    m_editor = nullptr;
}

void UsersScreen::select(std::optional<QString> username) {
    // Choosing the account already being edited keeps its editor and its typed text; any other
    // choice builds a new editor.
    m_selectedUsername = std::move(username);
    render();
}

void UsersScreen::submit(const UserEditor::Edit& edit) {
    const auto name = edit.username.trimmed();
    // An empty name after trimming, or a write that is already running, is dropped without a
    // message.
    if (name.isEmpty() || m_writing) return;
    // The original is found by the name the editor was opened for, not the typed one, so typing a
    // different name renames the account.
    const auto* original = findAccount(m_users, m_editorAccount);
    // A new account needs a password; an existing one keeps its own when the field is left empty.
    if (!original || !edit.password.isEmpty()) {
        if (const auto problem = passwordProblem(edit.password)) {
            showMessage(*problem);
            return;
        }
    }
    // The stored hash and salt go along for now. save replaces them with a fresh hash or with the
    // values from the reloaded list.
    UserAccount record{name, original ? original->passwordHash : QString(),
                       original ? original->passwordSalt : QString(), edit.permissions};
    // An existing account keeps its password when the field is left empty.
    std::optional<QString> password;
    if (!original || !edit.password.isEmpty()) password = edit.password;
    // A rename passes the old name so withSavedAccount drops the old entry; a new account passes
    // none, so nothing is dropped.
    fireAndForget(save(std::move(record), original ? std::optional<QString>(original->username) : std::nullopt,
                       std::move(password)));
}

QCoro::Task<bool> UsersScreen::store(QList<UserAccount> next) {
    QPointer<UsersScreen> self(this);
    // The flag is set before the await and cleared after it, so submit and remove refuse to start
    // while the write runs.
    m_writing = true;
    std::optional<QString> failure;
    try {
        auto writing = m_accounts.saveUsers(std::move(next));
        co_await std::move(writing);
    } catch (...) {
        failure = writeFailedText + errorText(std::current_exception());
    }
    if (self) {
        m_writing = false;
        if (failure) showMessage(*failure);
    }
    // The result still reports success or failure when the screen is gone; callers check self
    // themselves.
    co_return !failure;
}

QCoro::Task<bool> UsersScreen::reloadBeforeWriting() {
    // The stored list may have changed since the page loaded it (an account changed its own
    // password, a sign-in rewrote an old hash): a write built on the old copy would undo that.
    QPointer<UsersScreen> self(this);
    std::optional<QString> failure;
    QList<UserAccount> stored;
    // No other write starts meanwhile: each builds its list from the one before.
    m_writing = true;
    try {
        stored = co_await m_accounts.loadUsers();
    } catch (...) {
        failure = loadFailedText + errorText(std::current_exception());
    }
    if (!self) co_return false;
    m_writing = false;
    if (failure) {
        showMessage(*failure);
        co_return false;
    }
    // From here on, m_users holds the stored list that every following rule is checked against.
    m_users = std::move(stored);
    co_return true;
}

QCoro::Task<> UsersScreen::save(UserAccount record, std::optional<QString> originalUsername,
                                std::optional<QString> newPassword) {
    QPointer<UsersScreen> self(this);
    // Every check below runs against the list just reloaded, not the copy that was shown.
    const bool reloaded = co_await reloadBeforeWriting();
    if (!self || !reloaded) co_return;
    // For example, typing "BOB" for a new account while "bob" exists is refused.
    if (nameTakenByAnother(m_users, record.username, originalUsername)) {
        showMessage(duplicateNameMessage);
        co_return;
    }
    // Judged by the permissions alone, before the slow hash.
    if (hasUserManager(m_users) && !hasUserManager(withSavedAccount(m_users, record, originalUsername))) {
        // For example, if bob is the only manager and unticks user management on himself, the list
        // after the save has no manager, so the save is refused.
        showMessage(lastUserManagerMessage);
        co_return;
    }
    const bool passwordChanged = newPassword.has_value();
    if (newPassword) {
        // The slow hash runs off the UI thread; no other write starts meanwhile.
        m_writing = true;
        auto hashing = withNewPassword(std::move(record), std::move(*newPassword));
        record = co_await std::move(hashing);
        if (!self) co_return;
        m_writing = false;
    } else if (const auto* stored = findAccount(m_users, originalUsername)) {
        // The password as stored now, not as it was when the page opened.
        record.passwordHash = stored->passwordHash;
        record.passwordSalt = stored->passwordSalt;
    }
    // auth and accounts are bound before the awaits, so the calls after store reach them without
    // going through this, whose survival is checked only further down.
    auto& auth = m_auth;
    auto next = withSavedAccount(m_users, record, originalUsername);
    auto& accounts = m_accounts;
    // A failed store has already shown its message; the list, the selection and the editor stay as
    // they were.
    if (!co_await store(next)) co_return;
    // The signed-in account's new permissions apply at once; the frame then starts again at "/".
    auth.refreshCurrentUser(record);
    if (passwordChanged) {
        auto dropping = accounts.dropChangedGeneratedPassword();
        co_await std::move(dropping);
    }
    if (!self) co_return;
    // m_users becomes exactly the list that was just stored.
    m_users = std::move(next);
    // The selection follows the saved name, so a renamed account stays selected under its new
    // name.
    m_selectedUsername = record.username;
    // Made afresh from what was stored, so a typed password does not linger in the field.
    dropEditor();
    render();
    showMessage(savedMessage);
}

void UsersScreen::askToRemove() {
    // m_editorAccount names the account the open editor was built for; nothing happens for a
    // new-account editor.
    const auto* account = findAccount(m_users, m_editorAccount);
    if (!account) return;
    // The built-in admin is refused without a question.
    if (account->username == QLatin1String("admin")) {
        // remove shows the admin refusal itself.
        fireAndForget(remove(*account));
        return;
    }
    // An account is gone for good with one click: asked first, naming it.
    auto* dialog = new ConfirmDialog(QStringLiteral("ลบผู้ใช้"),
                                     QStringLiteral("ลบผู้ใช้ %1 หรือไม่ บัญชีนี้จะเข้าสู่ระบบไม่ได้อีก").arg(account->username),
                                     QStringLiteral("ยกเลิก"), QStringLiteral("ลบผู้ใช้"), this);
    dialog->setObjectName(QStringLiteral("confirmUserDelete"));
    // The dialog deletes itself when it closes, whatever the answer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, username = account->username] {
        // The account is looked up again by name on acceptance, because the list may have changed
        // while the dialog was open. If the account is gone, nothing is removed.
        if (const auto* chosen = findAccount(m_users, username)) fireAndForget(remove(*chosen));
    });
    dialog->open();
}

QCoro::Task<> UsersScreen::remove(UserAccount account) {
    // A delete requested while another write runs is dropped silently.
    if (m_writing) co_return;
    if (account.username == QLatin1String("admin")) {
        showMessage(adminDeleteMessage);
        co_return;
    }
    QPointer<UsersScreen> self(this);
    const bool reloaded = co_await reloadBeforeWriting();
    if (!self || !reloaded) co_return;
    auto next = withoutAccount(m_users, account.username);
    // This is the same last-manager rule as in save: deleting the only account with user
    // management is refused.
    if (hasUserManager(m_users) && !hasUserManager(next)) {
        showMessage(lastUserManagerMessage);
        co_return;
    }
    // After a failed store or a destroyed screen, nothing more happens.
    if (!co_await store(next) || !self) co_return;
    m_users = std::move(next);
    // The selection moves to the first remaining account, or to none, which gives a new-account
    // editor.
    m_selectedUsername = m_users.isEmpty() ? std::nullopt : std::optional<QString>(m_users.first().username);
    render();
    showMessage(deletedMessage);
}

// This is empty unless the failed face built its label.
QString UsersScreen::loadErrorText() const { return m_loadErrorLabel ? m_loadErrorLabel->text() : QString(); }

QString UsersScreen::messageText() const { return m_messageBar->isVisible() ? m_messageBar->text() : QString(); }

bool UsersScreen::isSideBySide() const { return width() >= sideBySideWidth; }

void UsersScreen::showMessage(const QString& text) {
    m_messageBar->showMessage(text);
}

void UsersScreen::resizeEvent(QResizeEvent* event) {
    if (event) QWidget::resizeEvent(event);
    // In the profile, loading and failed faces, m_columns is null and there is nothing to lay out.
    if (m_columns) {
        const bool wide = isSideBySide();
        m_columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // A narrow list beside the editor; above it, a short one.
        if (m_list) {
            // setFixedWidth(QWIDGETSIZE_MAX) also raises the minimum to the maximum, so the next
            // line relaxes it. When wide, the list is exactly 300 wide and of any height; when
            // narrow, it is full width and exactly 200 tall.
            m_list->setFixedWidth(wide ? 300 : QWIDGETSIZE_MAX);
            m_list->setMinimumWidth(wide ? 300 : 0);
            m_list->setMaximumHeight(wide ? QWIDGETSIZE_MAX : 200);
            m_list->setMinimumHeight(wide ? 0 : 200);
        }
    }
}

} // namespace corvanta
