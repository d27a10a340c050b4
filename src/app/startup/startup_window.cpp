/*
 * Hosts the first window: a stacked layout with a running face, a failed face and, once start-up
 * succeeds, the application root. Each retry starts a fresh CompositionRoot run tagged with a
 * generation number, and only the newest run's outcome is shown. After start-up the window owns
 * the container and holds the root as a Qt child. Closing waits while a recording is busy and
 * until the container has shut down.
 */
#include "app/startup/startup_window.h"

#include "app/app_root.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/progress_spinner.h"
#include "core/async/fire_and_forget.h"
#include "core/errors/app_error.h"
#include "core/container/service_container.h"
#include "app/wiring/record_providers.h"
#include "features/record/domain/recording_controller.h"
#include "ui/widgets/confirm_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// Builds a face whose content column is centred by stretches and is at most 520 pixels wide; the
// column's layout is handed back through inner for the caller to fill.
QWidget* narrowColumn(QWidget* parent, QVBoxLayout*& inner) {
    auto* face = new QWidget(parent);
    auto* outer = new QVBoxLayout(face);
    auto* column = new QWidget(face);
    column->setMaximumWidth(520);
    inner = new QVBoxLayout(column);
    inner->setSpacing(16);
    outer->addStretch();
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch();
    return face;
}

} // namespace

StartupWindow::StartupWindow(CompositionRoot::Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("StartupWindow"));
    setWindowTitle(QStringLiteral("Corvanta"));
    // The start-up view is always dark, whatever theme the settings ask for later.
    AppTheme::dark().applyTo(this);
    AppTheme::setRole(this, "page");
    resize(1280, 800);
    m_stack = new QStackedLayout(this);
    m_runningFace = buildRunningFace();
    m_failedFace = buildFailedFace();
    m_stack->addWidget(m_runningFace);
    m_stack->addWidget(m_failedFace);
    // The session-end request is connected from the start, so a busy recording can be finished
    // while the session logs out.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &StartupWindow::finishRecordingForSessionEnd);
    retry();
}

// Members are destroyed after this body and Qt children after that. Without the explicit delete,
// the root would outlive the container it was built from.
StartupWindow::~StartupWindow() {
    // The root goes before the container it was built from.
    delete m_app;
    m_app = nullptr;
}

QWidget* StartupWindow::buildRunningFace() {
    QVBoxLayout* column = nullptr;
    auto* face = narrowColumn(this, column);
    column->addWidget(new ProgressSpinner(48, face), 0, Qt::AlignHCenter);
    auto* label = new QLabel(QStringLiteral("กำลังเริ่ม Corvanta..."), face);
    AppTheme::setRole(label, "title");
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    return face;
}

QWidget* StartupWindow::buildFailedFace() {
    QVBoxLayout* column = nullptr;
    auto* face = narrowColumn(this, column);
    auto* icon = new QLabel(face);
    const auto colors = AppTheme::dark().colors();
    icon->setPixmap(iconPixmap(QStringLiteral("error"), colors.error, 72));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("เริ่มโปรแกรมไม่สำเร็จ"), face);
    AppTheme::setRole(title, "title");
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    m_errorLabel = new QLabel(face);
    m_errorLabel->setObjectName(QStringLiteral("startupErrorText"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTheme::setRole(m_errorLabel, "error");
    column->addWidget(m_errorLabel);
    m_retryButton = new QPushButton(themedIcon(QStringLiteral("refresh"), colors.onPrimary, 20), QStringLiteral("ลองใหม่"), face);
    AppTheme::setVariant(m_retryButton, "filled");
    m_retryButton->setIconSize(QSize(20, 20));
    m_retryButton->setCursor(Qt::PointingHandCursor);
    connect(m_retryButton, &QPushButton::clicked, this, &StartupWindow::retry);
    column->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    return face;
}

// Empty until a run fails; after that it keeps the last failure's text until another failure
// replaces it.
QString StartupWindow::errorText() const { return m_errorLabel->text(); }

void StartupWindow::showFace(Face face) {
    m_face = face;
    switch (face) {
    case Face::running: m_stack->setCurrentWidget(m_runningFace); break;
    case Face::failed: m_stack->setCurrentWidget(m_failedFace); break;
    case Face::ready: m_stack->setCurrentWidget(m_app); break;
    }
    Q_EMIT faceChanged(face);
}

void StartupWindow::retry() {
    // Once the face is ready, retry does nothing. Otherwise each call bumps the generation, so any
    // run still in flight is ignored when it finishes.
    if (m_face == Face::ready) return;
    showFace(Face::running);
    fireAndForget(run(++m_generation));
}

QCoro::Task<> StartupWindow::run(std::uint64_t generation) {
    // The window may be destroyed while initialize is awaited; the QPointer is then null and the
    // run returns without touching members.
    QPointer<StartupWindow> self(this);
    CompositionRoot root(m_options);
    try {
        auto result = co_await root.initialize();
        if (!self || generation != m_generation) co_return; // a newer run replaced this one
        m_container = std::move(result.container);
        // Ownership moves from the unique_ptr to the Qt parent; the destructor deletes it
        // explicitly.
        m_app = result.app.release();
        m_app->setParent(this);
        m_stack->addWidget(m_app);
        setWindowTitle(m_app->windowTitle());
        connect(m_app, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
        showFace(Face::ready);
    } catch (...) {
        if (!self || generation != m_generation) co_return;
        // The namespace qualifier reaches the free errorText, which the member of the same name
        // would hide.
        m_errorLabel->setText(corvanta::errorText(std::current_exception()));
        showFace(Face::failed);
    }
}

RecordingController* StartupWindow::recording() const {
    // Returns null before a successful start-up, and also when the container does not contain the
    // controller's provider.
    if (!m_container || !m_container->contains(recordingControllerProvider)) return nullptr;
    return &m_container->read(recordingControllerProvider);
}

void StartupWindow::closeEvent(QCloseEvent* event) {
    // With no container (start-up still running or failed), or once shutdown has begun, the close
    // goes through at once.
    if (!m_container || m_shutDown) {
        event->accept();
        return;
    }
    event->ignore();
    // A parcel's clip is never dropped by a close: the operator decides, or the close waits.
    if (auto* controller = recording(); controller && controller->isBusy()) {
        askToStopRecording();
        return;
    }
    // Devices and child processes are released before the window goes away.
    m_shutDown = true;
    QPointer<StartupWindow> self(this);
    // The lambda takes the window pointer and the container as parameters, not captures, so the
    // coroutine frame holds its own copies after the temporary lambda is gone.
    fireAndForget([](QPointer<StartupWindow> self, ServiceContainer* container) -> QCoro::Task<> {
        co_await container->shutdown();
        if (self) self->close();
    }(self, m_container.get()));
}

void StartupWindow::askToStopRecording() {
    // Repeated close attempts while the dialog is open do not open a second dialog.
    if (m_askingToClose) return;
    m_askingToClose = true;
    const auto& state = recording()->state();
    const QString parcel = state.trackingNumber.value_or(QString());
    auto* dialog = new ConfirmDialog(
        QStringLiteral("กำลังบันทึกวิดีโอ"),
        QStringLiteral("กำลังบันทึกคลิปของพัสดุ %1 อยู่ หยุดและบันทึกคลิปนี้ก่อนปิดโปรแกรมหรือไม่").arg(parcel),
        QStringLiteral("ยกเลิก"), QStringLiteral("หยุด บันทึกคลิป แล้วปิด"), this);
    dialog->setObjectName(QStringLiteral("closeWhileRecording"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this](int result) {
        m_askingToClose = false;
        if (result != QDialog::Accepted) return;
        QPointer<StartupWindow> self(this);
        fireAndForget([](QPointer<StartupWindow> self) -> QCoro::Task<> {
            if (!self) co_return;
            if (auto* controller = self->recording()) {
                auto finishing = controller->finish();
                co_await std::move(finishing);
            }
            // This close goes back through closeEvent, which checks the controller again before
            // shutting down.
            if (self) self->close();
        }(self));
    });
    dialog->open();
}

void StartupWindow::finishRecordingForSessionEnd() {
    // The session is ending and nobody is there to answer: the clip is stopped and saved, with the
    // events still flowing so the save can run.
    auto* controller = recording();
    if (!controller || !controller->isBusy()) return;
    // The loop and the flag are shared with the coroutine, so they stay alive if it finishes after
    // this function has returned on the timeout.
    auto loop = std::make_shared<QEventLoop>();
    auto done = std::make_shared<bool>(false);
    fireAndForget([](RecordingController* controller, std::shared_ptr<bool> done,
                     std::shared_ptr<QEventLoop> loop) -> QCoro::Task<> {
        auto finishing = controller->finish();
        co_await std::move(finishing);
        *done = true;
        loop->quit();
    }(controller, done, loop));
    // If finish completed without suspending, quit ran before exec and would be lost, so the loop
    // is entered only when not done. The timer caps the wait at 30 seconds.
    if (!*done) {
        QTimer::singleShot(std::chrono::seconds(30), loop.get(), &QEventLoop::quit);
        loop->exec();
    }
}

} // namespace corvanta
