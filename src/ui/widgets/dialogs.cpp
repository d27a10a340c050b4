/*
 * Lets a coroutine open a dialog without a nested event loop. openDialog calls open(), optionally
 * schedules the registered answerer, then awaits a DialogClosed. The awaiter hooks the dialog's
 * finished and destroyed signals. Whichever fires first records the result, drops both connections
 * and queues the coroutine's resumption on the application object. The answerer is one
 * process-wide std::function.
 */
#include "ui/widgets/dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace corvanta {

namespace {

DialogAnswerer& answererSlot() {
    // Empty until setDialogAnswerer stores one; an empty function turns the hook off.
    static DialogAnswerer answerer;
    return answerer;
}

// Resumes from the event loop rather than inside the dialog's own signal, so the continuation may
// delete or reopen the dialog safely. Its state sits behind a shared pointer: the awaiter is copied.
class DialogClosed {
public:
    explicit DialogClosed(QDialog* dialog) : m_state(std::make_shared<State>()) { m_state->dialog = dialog; }

    // A dialog that is already gone skips suspension, and await_resume returns the default
    // Rejected.
    bool await_ready() const noexcept { return m_state->dialog.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting) {
        m_state->waiting = waiting;
        const std::weak_ptr<State> weak = m_state;
        // Lambdas hold only a weak pointer, so a signal arriving after the state is released does
        // nothing.
        m_state->finished = QObject::connect(m_state->dialog, &QDialog::finished, [weak](int result) {
            if (const auto state = weak.lock()) resumeWith(state, result);
        });
        m_state->destroyed = QObject::connect(m_state->dialog, &QObject::destroyed, [weak] {
            if (const auto state = weak.lock()) resumeWith(state, QDialog::Rejected);
        });
    }

    int await_resume() const noexcept { return m_state->result; }

private:
    struct State {
        QPointer<QDialog> dialog;
        std::coroutine_handle<> waiting;
        QMetaObject::Connection finished;
        QMetaObject::Connection destroyed;
        int result = QDialog::Rejected;
        bool done = false;
    };

    static void resumeWith(const std::shared_ptr<State>& state, int result) {
        // If finished and then destroyed both fire, e.g. a dialog closed and then deleted, only
        // the first result counts and the coroutine resumes once.
        if (state->done) return;
        state->done = true;
        state->result = result;
        QObject::disconnect(state->finished);
        QObject::disconnect(state->destroyed);
        const auto waiting = state->waiting;
        // The queued call defers resume() to a later event-loop pass, after the signal emission
        // has returned.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state;
};

} // namespace

void setDialogAnswerer(DialogAnswerer answerer) { answererSlot() = std::move(answerer); }

QCoro::Task<int> openDialog(QDialog* dialog) {
    if (!dialog) co_return QDialog::Rejected;
    dialog->open();
    if (answererSlot()) {
        QPointer<QDialog> shown(dialog);
        // A zero-delay timer runs after open() has shown the dialog, and with the dialog as
        // context it is dropped if the dialog is deleted first. The check re-confirms visibility
        // and a still-set answerer.
        QTimer::singleShot(0, dialog, [shown] {
            if (shown && shown->isVisible() && answererSlot()) answererSlot()(*shown);
        });
    }
    co_return co_await DialogClosed(dialog);
}

} // namespace corvanta
