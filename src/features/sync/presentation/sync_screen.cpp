/*
 * Shows the sync page in one of three faces chosen from the sync controller's state, and drives
 * the Google Drive operations from it. SyncScreen listens for changes of the sync, auth and
 * recent-recordings controllers. It rebuilds its body only when the face changes and passes every
 * other change down through GoogleLoginView::setState or SyncWorkspace::render. SyncWorkspace
 * turns the recent recordings into the upload queue and the uploaded list on each render, keeping
 * the uploaded tab's search, selection and page between renders. Long operations run as coroutines
 * started with fireAndForget, and each guards the widget with a QPointer because a face may be
 * deleted while they wait.
 */
#include "features/sync/presentation/sync_screen.h"

#include "core/async/clock.h"
#include "core/async/fire_and_forget.h"
#include "core/errors/app_error.h"
#include "core/platform/desktop_shell.h"
#include "features/auth/domain/auth_controller.h"
#include "features/library/domain/recent_recordings.h"
#include "features/library/domain/recording_repository.h"
#include "features/sync/domain/sync_controller.h"
#include "features/sync/presentation/sync_lists.h"
#include "features/sync/presentation/upload_queue.h"
#include "features/sync/presentation/uploaded_list.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/progress_spinner.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace corvanta {

namespace {

const QString removedMessage = QStringLiteral("นำรายการออกจากคิวแล้ว");
const QString deleteTitle = QStringLiteral("ลบจาก Google Drive?");
// %1 takes the number of recordings to delete; in deleteFailedText, %1 takes the tracking number
// and %2 the error text.
const QString deleteText = QStringLiteral("จะลบ %1 รายการจาก Google Drive แต่เก็บไฟล์ในเครื่องไว้");
const QString cancelText = QStringLiteral("ยกเลิก");
const QString deleteButtonText = QStringLiteral("ลบ");
const QString deleteFailedText = QStringLiteral("ลบ %1 ไม่สำเร็จ: %2");

// Reads the auth state on each call, so every render and every started operation sees the current
// permissions.
bool operatorMay(const SyncServices& services, AppPermission permission) {
    return services.auth.state().has(permission);
}

} // namespace

// --- Sign-in card ---

GoogleLoginView::GoogleLoginView(QWidget* parent) : QWidget(parent) {
    const auto colors = AppTheme::of(parent).colors();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* card = new QFrame(this);
    AppTheme::setRole(card, "card");
    card->setFixedWidth(480);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 28, 28, 24);
    layout->setSpacing(14);
    auto* icon = new QLabel(card);
    icon->setPixmap(iconPixmap(QStringLiteral("cloud_sync"), colors.primary, 48));
    auto* title = new QLabel(QStringLiteral("เชื่อมต่อ Google Drive"), card);
    AppTheme::setRole(title, "title");
    auto* text = new QLabel(QStringLiteral("ล็อกอินด้วยบัญชีของคุณเพื่ออัปโหลดไปยัง Google Drive และบันทึกข้อมูลลง Google "
                                           "Sheet ของบัญชีเดียวกัน"),
                            card);
    AppTheme::setRole(text, "muted");
    text->setWordWrap(true);
    m_waitBar = new QProgressBar(card);
    m_waitBar->setRange(0, 0); // running, no end known
    m_waitBar->setTextVisible(false);
    m_waitBar->setFixedHeight(4);
    m_waiting = new QLabel(QStringLiteral("กำลังรอการยืนยันตัวตนในเบราว์เซอร์..."), card);
    AppTheme::setRole(m_waiting, "muted");
    m_error = new QLabel(card);
    // Google's and the server's words: shown as they are, never as markup.
    m_error->setTextFormat(Qt::PlainText);
    AppTheme::setRole(m_error, "error");
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_signIn = new QPushButton(QStringLiteral("เข้าสู่ระบบ Google"), card);
    m_signIn->setObjectName(QStringLiteral("googleSignInButton"));
    AppTheme::setVariant(m_signIn, "filled");
    m_signIn->setIcon(themedIcon(QStringLiteral("login"), colors.onPrimary, 20));
    m_signIn->setCursor(Qt::PointingHandCursor);
    // The card only signals; SyncScreen connects this signal to the controller's signIn.
    connect(m_signIn, &QPushButton::clicked, this, &GoogleLoginView::signInRequested);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_signIn);
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(m_waitBar);
    layout->addWidget(m_waiting);
    layout->addWidget(m_error);
    layout->addLayout(buttons);
    // Centred by stretches, not by an alignment: an aligned item is not given the height its
    // wrapped texts need at its width, and a two-line error would be cut.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(card);
    row->addStretch();
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();
}

// An error that is absent or empty hides the label. The sign-in button is enabled only with the
// permission and while no sign-in is waiting, so a second click cannot start another sign-in.
void GoogleLoginView::setState(const std::optional<QString>& error, bool signingIn, bool maySignIn) {
    m_waitBar->setVisible(signingIn);
    m_waiting->setVisible(signingIn);
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value() && !error->isEmpty());
    m_signIn->setEnabled(maySignIn && !signingIn);
}

// Reads empty while the label is hidden, so an empty error and no error look the same to the
// caller.
QString GoogleLoginView::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }
// Uses isHidden rather than isVisible: it follows only the setVisible calls made here, so the
// answer holds even while the window itself is not shown.
bool GoogleLoginView::isWaitingForBrowser() const { return !m_waiting->isHidden(); }

// --- Workspace ---

SyncWorkspace::SyncWorkspace(SyncServices services, ShowMessage showMessage, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_showMessage(std::move(showMessage)) {
    const auto colors = AppTheme::of(parent).colors();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Google Drive Sync"), this);
    AppTheme::setRole(title, "headline");
    m_signOut = new QToolButton(this);
    m_signOut->setObjectName(QStringLiteral("googleSignOutButton"));
    m_signOut->setIcon(themedIcon(QStringLiteral("logout"), colors.onPrimaryContainer, 22));
    m_signOut->setIconSize(QSize(22, 22));
    m_signOut->setToolTip(QStringLiteral("ออกจากระบบ Google"));
    m_signOut->setCursor(Qt::PointingHandCursor);
    m_signOut->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 20px; padding: 9px; }"
                                            "QToolButton:disabled { background: %2; }")
                                 .arg(colors.primaryContainer.name(), colors.disabledFill.name()));
    // Signing out only asks the controller. Once its state reports signedIn as false, SyncScreen's
    // render swaps this workspace for the sign-in card.
    connect(m_signOut, &QToolButton::clicked, this,
            [this] { fireAndForget(m_services.sync->signOut()); });
    header->addWidget(title, 1);
    header->addWidget(m_signOut);
    layout->addLayout(header);
    auto* subtitle = new QLabel(QStringLiteral("คิวอัปโหลดและรายการวิดีโอที่ส่งขึ้น Google Drive แล้ว"), this);
    AppTheme::setRole(subtitle, "muted");
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle);
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    AppTheme::setRole(m_error, "error");
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_error);

    // The stack keeps the loading page at index 0, the load error next and the tabs last.
    // renderLists and isListLoading rely on the loading page being at index 0.
    m_body = new QStackedWidget(this);
    auto* loading = new QWidget(m_body);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressSpinner(48, loading), 0, Qt::AlignCenter);
    m_loadError = new QLabel(m_body);
    m_loadError->setTextFormat(Qt::PlainText);
    AppTheme::setRole(m_loadError, "error");
    m_loadError->setAlignment(Qt::AlignCenter);
    m_loadError->setWordWrap(true);
    m_tabs = new QTabWidget(m_body);
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setDrawBase(false); // the pane draws the line, in the theme colour
    m_tabs->setStyleSheet(QStringLiteral("QTabWidget::pane { border: none; border-top: 1px solid %1; }"
                                         "QTabBar::tab { background: transparent; color: %2; border: none;"
                                         " border-bottom: 2px solid transparent; padding: 8px 18px; }"
                                         "QTabBar::tab:selected { color: %3; border-bottom: 2px solid %3; font-weight: 600; }")
                              .arg(colors.divider.name(), colors.mutedText.name(), colors.primary.name()));
    // The clock's shared pointer is copied into the lambda, so the queue's idea of today stays
    // valid for as long as the queue holds the lambda.
    m_queue = new UploadQueue(
        [clock = m_services.clock] { return clock->now().date(); }, m_tabs);
    m_uploaded = new UploadedList(m_tabs);
    m_tabs->addTab(m_queue, themedIcon(QStringLiteral("upload"), colors.primary, 20), QStringLiteral("อัปโหลด"));
    m_tabs->addTab(m_uploaded, themedIcon(QStringLiteral("cloud_done"), colors.primary, 20), QStringLiteral("อัปโหลดแล้ว"));
    m_body->addWidget(loading);
    m_body->addWidget(m_loadError);
    m_body->addWidget(m_tabs);
    layout->addWidget(m_body, 1);

    connect(m_queue, &UploadQueue::uploadRequested, this,
            [this] { fireAndForget(m_services.sync->uploadPending()); });
    connect(m_queue, &UploadQueue::removeRequested, this, [this](const Recording& recording) {
        // Held as a QPointer because the workspace can be deleted while the removal waits; the
        // error callback then shows nothing.
        QPointer<SyncWorkspace> self(this);
        fireAndForget(removeFromQueue(recording), [self](std::exception_ptr error) {
            if (self) self->m_showMessage(QStringLiteral("ดำเนินการไม่สำเร็จ: ") + corvanta::errorText(error));
        });
    });
    // A new search goes back to page 1, so the results start at their first page.
    connect(m_uploaded, &UploadedList::searchChanged, this, [this](const QString& text) {
        m_search = text;
        m_page = 1;
        renderLists();
    });
    connect(m_uploaded, &UploadedList::pageChanged, this, [this](int page) {
        m_page = page;
        renderLists();
    });
    // The selection is kept here and passed back to the list on every render, so a rebuilt list
    // keeps it.
    connect(m_uploaded, &UploadedList::selectionChanged, this, [this](const QSet<QString>& selected) {
        m_selected = selected;
        renderLists();
    });
    // deleteSelected asks for confirmation itself; this connection only starts it with the
    // recordings the list hands over.
    connect(m_uploaded, &UploadedList::deleteRequested, this,
            [this](const std::vector<Recording>& recordings) { fireAndForget(deleteSelected(recordings)); });
    connect(m_uploaded, &UploadedList::openRequested, this,
            [this](const QString& link) { (void)m_services.shell->openUrl(QUrl(link)); });
    connect(m_uploaded, &UploadedList::shareRequested, this, [this](const QString& link, const QString& title) {
        QPointer<SyncWorkspace> self(this);
        fireAndForget(m_services.shell->shareText(link, title), [self](std::exception_ptr error) {
            if (self) self->m_showMessage(QStringLiteral("ดำเนินการไม่สำเร็จ: ") + corvanta::errorText(error));
        });
    });
    // Copying is synchronous, so the confirmation message follows at once.
    connect(m_uploaded, &UploadedList::copyRequested, this, [this](const QString& link) {
        QGuiApplication::clipboard()->setText(link);
        m_showMessage(QStringLiteral("คัดลอกลิงก์แล้ว"));
    });
    // The first render picks the loading, error or tabs page from the current state before any
    // change arrives.
    render();
}

// Sign-out is disabled without the permission and while an upload runs. The controller's error
// shows whenever the controller holds an error value.
void SyncWorkspace::render() {
    const auto& state = m_services.sync->state();
    m_signOut->setEnabled(operatorMay(m_services, AppPermission::syncGoogleSignIn) && !state.uploading);
    m_error->setText(state.error.value_or(QString()));
    m_error->setVisible(state.error.has_value());
    renderLists();
}

void SyncWorkspace::renderLists() {
    const auto& sync = m_services.sync->state();
    const auto& recent = m_services.recent.state();
    // A reload keeps the last list on screen; the indicator shows only before the first one.
    if (recent.hasError()) {
        // An error wins even over a list still held, so a failed reload swaps the tabs for the
        // error text.
        m_loadError->setText(QStringLiteral("โหลดรายการไม่สำเร็จ: ") + recent.errorMessage());
        m_body->setCurrentWidget(m_loadError);
        return;
    }
    // No value and no error means the first load is still running, so the spinner page is shown.
    if (!recent.hasValue()) {
        m_body->setCurrentIndex(0);
        return;
    }
    m_body->setCurrentWidget(m_tabs);
    const auto& recordings = *recent.value();
    // The whole queue is passed; the day filter is applied inside UploadQueue.
    m_queue->setQueue(uploadQueueOf(recordings), sync.uploading, operatorMay(m_services, AppPermission::syncUpload),
                      operatorMay(m_services, AppPermission::recordingsQueueUpload));
    // The uploaded list is narrowed to the signed-in account before it reaches the tab, together
    // with the kept search, selection and page.
    m_uploaded->setList(uploadedListOf(recordings, sync.accountEmail), m_search, m_selected, m_page,
                        operatorMay(m_services, AppPermission::syncShareLink),
                        operatorMay(m_services, AppPermission::syncRemoteDelete));
}

QString SyncWorkspace::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }
QString SyncWorkspace::loadErrorText() const {
    return m_body->currentWidget() == m_loadError ? m_loadError->text() : QString();
}
bool SyncWorkspace::isListLoading() const { return m_body->currentIndex() == 0; }

// The permission is checked again when the task runs, so a click that arrives after the permission
// was withdrawn does nothing. The repository and the callback are copied to locals before the
// await because the workspace, and with it m_services, may be gone when the task resumes.
QCoro::Task<> SyncWorkspace::removeFromQueue(Recording recording) {
    if (!operatorMay(m_services, AppPermission::recordingsQueueUpload)) co_return;
    QPointer<SyncWorkspace> self(this);
    auto repository = m_services.repository;
    auto recordingsChanged = m_services.recordingsChanged;
    // The stored error goes, the stored progress stays.
    QStringList uuids{recording.uuid};
    // localOnly is not among the statuses uploadQueueOf keeps, so the recording leaves the queue
    // once the recent list reloads.
    co_await repository->updateSyncStatus(uuids, SyncStatus::localOnly);
    // The callback may be empty; when it is set, it triggers the reload that updates both tabs.
    if (recordingsChanged) recordingsChanged();
    // Reached only if the update did not throw. A thrown error ends the task before this line and
    // goes to the error handler given to fireAndForget at the connect.
    if (self) m_showMessage(removedMessage);
}

QCoro::Task<> SyncWorkspace::deleteSelected(std::vector<Recording> recordings) {
    // Returns at once without the remote-delete permission or with nothing selected. Otherwise it
    // asks first; for example, with 3 recordings the text's %1 becomes 3.
    if (!operatorMay(m_services, AppPermission::syncRemoteDelete) || recordings.empty()) co_return;
    QPointer<SyncWorkspace> self(this);
    // A shared copy of the controller, so the deletes can go on even if the workspace is deleted
    // between them.
    auto controller = m_services.sync;
    // The dialog is parented to this workspace and held by a QPointer, so deleting the workspace
    // while the dialog is open leaves a null pointer rather than a dangling one. deleteLater runs
    // only if the dialog still exists.
    QPointer<ConfirmDialog> dialog =
        new ConfirmDialog(deleteTitle, deleteText.arg(recordings.size()), cancelText, deleteButtonText, this);
    const int answer = co_await openDialog(dialog.data());
    if (dialog) dialog->deleteLater();
    // If the workspace was deleted while the dialog was open, or the answer was anything but
    // Accepted, the task ends before anything is deleted.
    if (!self || answer != QDialog::Accepted) co_return;

    // Deletes one recording at a time and catches each failure, so one failed recording does not
    // stop the rest. Each failure gets its own message naming its tracking number.
    for (const auto& recording : recordings) {
        std::exception_ptr failure;
        try {
            co_await controller->deleteRemote(recording);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && self)
            self->m_showMessage(deleteFailedText.arg(recording.trackingNumber, corvanta::errorText(failure)));
    }
    // The selection is cleared only after all the deletes, whether or not each succeeded, and only
    // if the workspace still exists.
    if (!self) co_return;
    m_selected.clear();
    renderLists();
}

// --- Screen ---

SyncScreen::SyncScreen(SyncServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services)) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Created before any face; buildFace raises it each time so it stays above the new body.
    m_messageBar = new MessageBar(this);
    auto& sync = *m_services.sync;
    // Sync and auth changes can change the face or the sign-in card, so they go through render.
    connect(&sync, &ControllerBase::changed, this, &SyncScreen::render);
    connect(&m_services.auth, &ControllerBase::changed, this, &SyncScreen::render);
    // Recent-recordings changes only affect the workspace's lists, so nothing is done while
    // another face is shown.
    connect(&m_services.recent, &ControllerBase::changed, this, [this] {
        if (m_workspace) m_workspace->render();
    });
    render();
}

// Restoring wins over signedIn, which wins over the sign-in face. The body is rebuilt only when
// the face changes, so state changes within the workspace keep its search, selection and page.
void SyncScreen::render() {
    const auto& state = m_services.sync->state();
    if (state.restoringSession)
        m_face = Face::restoring;
    else if (state.signedIn)
        m_face = Face::workspace;
    else
        m_face = Face::signIn;
    if (m_builtFace != m_face) buildFace(m_face);
    // The card's error comes straight from the controller's state, and the permission is re-read
    // on every render.
    if (m_login) m_login->setState(state.error, state.signingIn, operatorMay(m_services, AppPermission::syncGoogleSignIn));
    if (m_workspace) m_workspace->render();
}

void SyncScreen::buildFace(Face face) {
    // removeWidget and hide take the old body out of the layout at once, because its deletion is
    // deferred.
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater(); // may hold the sender of what brought us here
    }
    // Both face pointers are cleared before the new face is built, so afterwards only the new
    // face's pointer is set and render never reaches the old body.
    m_login = nullptr;
    m_workspace = nullptr;
    m_builtFace = face;
    if (face == Face::restoring) {
        m_body = new QWidget(this);
        auto* layout = new QVBoxLayout(m_body);
        layout->addWidget(new ProgressSpinner(48, m_body), 0, Qt::AlignCenter);
    } else if (face == Face::signIn) {
        m_login = new GoogleLoginView(this);
        // This starts the sign-in. Its waiting state and errors come back through the controller's
        // changed signal and setState.
        connect(m_login, &GoogleLoginView::signInRequested, this,
                [this] { fireAndForget(m_services.sync->signIn()); });
        m_body = m_login;
    } else {
        // The workspace gets its own copy of the services and a callback into this screen's
        // showMessage; the screen is its parent.
        m_workspace = new SyncWorkspace(m_services, [this](const QString& text) { showMessage(text); }, this);
        m_body = m_workspace;
    }
    m_layout->addWidget(m_body);
    m_body->show();
    m_messageBar->raise();
}

QString SyncScreen::messageText() const { return m_messageBar->isVisible() ? m_messageBar->text() : QString(); }

// Every message is also kept in m_messages, oldest first, even after the bar has hidden it.
void SyncScreen::showMessage(const QString& text) {
    m_messages << text;
    m_messageBar->showMessage(text);
}

} // namespace corvanta
