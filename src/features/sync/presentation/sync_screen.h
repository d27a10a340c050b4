#pragma once

#include "features/library/domain/recording.h"

#include <QCoroTask>
#include <QFrame>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace corvanta {

class AuthController;
class Clock;
class DesktopShell;
class MessageBar;
class RecentRecordings;
class RecordingRepository;
class SyncController;

// What the sync page shows and drives. Shared where an operation may outlive the page.
struct SyncServices {
    std::shared_ptr<SyncController> sync;
    AuthController& auth;
    RecentRecordings& recent;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<RecordingRepository> repository;
    std::shared_ptr<DesktopShell> shell;
    // Called after the page changed rows itself (the recent list reloads).
    std::function<void()> recordingsChanged;
};
class UploadQueue;
class UploadedList;

// The sign-in card shown while no Google session is open.
class GoogleLoginView final : public QWidget {
    Q_OBJECT
public:
    explicit GoogleLoginView(QWidget* parent);
    void setState(const std::optional<QString>& error, bool signingIn, bool maySignIn);

    [[nodiscard]] QPushButton* signInButton() const { return m_signIn; }
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] QLabel* errorLabel() const { return m_error; }
    [[nodiscard]] bool isWaitingForBrowser() const;

Q_SIGNALS:
    void signInRequested();

private:
    QLabel* m_waiting;
    QProgressBar* m_waitBar;
    QLabel* m_error;
    QPushButton* m_signIn;
};

// The signed-in workspace: header with sign-out, the controller's error, and the upload and
// uploaded tabs over the recent recordings. Keeps the uploaded tab's search, selection and page.
class SyncWorkspace final : public QWidget {
    Q_OBJECT
public:
    using ShowMessage = std::function<void(const QString&)>;

    SyncWorkspace(SyncServices services, ShowMessage showMessage, QWidget* parent);

    // Re-reads the controller, the operator's permissions and the recent recordings.
    void render();

    [[nodiscard]] QToolButton* signOutButton() const { return m_signOut; }
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] QTabWidget* tabs() const { return m_tabs; }
    [[nodiscard]] UploadQueue* queue() const { return m_queue; }
    [[nodiscard]] UploadedList* uploaded() const { return m_uploaded; }
    // The text that replaces both tabs when the list cannot be read; empty otherwise.
    [[nodiscard]] QString loadErrorText() const;
    [[nodiscard]] bool isListLoading() const;
    [[nodiscard]] const QSet<QString>& selection() const { return m_selected; }

private:
    [[nodiscard]] QCoro::Task<> removeFromQueue(Recording recording);
    [[nodiscard]] QCoro::Task<> deleteSelected(std::vector<Recording> recordings);
    void renderLists();

    SyncServices m_services;
    ShowMessage m_showMessage;
    QString m_search;
    QSet<QString> m_selected;
    int m_page = 1;

    QToolButton* m_signOut;
    QLabel* m_error;
    QStackedWidget* m_body;
    QLabel* m_loadError;
    QTabWidget* m_tabs;
    UploadQueue* m_queue;
    UploadedList* m_uploaded;
};

// The page at "/sync": connects the station to a Google account, uploads the queue and manages the
// clips already in Drive. Shows a progress indicator while the session is restored, then the
// sign-in card or the workspace.
class SyncScreen final : public QWidget {
    Q_OBJECT
public:
    enum class Face { restoring, signIn, workspace };

    explicit SyncScreen(SyncServices services, QWidget* parent = nullptr);

    [[nodiscard]] Face face() const { return m_face; }
    // Each only while its face is shown.
    [[nodiscard]] GoogleLoginView* loginView() const { return m_login; }
    [[nodiscard]] SyncWorkspace* workspace() const { return m_workspace; }
    // The message bar's text while it is shown; empty otherwise.
    [[nodiscard]] QString messageText() const;
    // Every message shown so far, oldest first.
    [[nodiscard]] const QStringList& shownMessages() const { return m_messages; }

private:
    void render();
    void buildFace(Face face);
    void showMessage(const QString& text);

    SyncServices m_services;
    std::optional<Face> m_builtFace;
    Face m_face = Face::restoring;
    QVBoxLayout* m_layout;
    QWidget* m_body = nullptr;
    GoogleLoginView* m_login = nullptr;
    SyncWorkspace* m_workspace = nullptr;
    MessageBar* m_messageBar;
    QStringList m_messages;
};

} // namespace corvanta
