/*
 * Runs detached coroutines so that a failure reaches a handler instead of vanishing. Both
 * overloads funnel into `guard`, which awaits the task and passes any exception to the error
 * callback. The logger overload builds that callback: it logs through the logger, or prints the
 * error text with qWarning when no logger is given.
 */
#include "core/async/fire_and_forget.h"

#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"

#include <QDebug>

namespace corvanta {

namespace {

// `catch (...)` takes every exception type and passes it on as an exception_ptr.
QCoro::Task<> guard(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError) {
    try {
        co_await std::move(task);
    } catch (...) {
        onError(std::current_exception());
    }
}

} // namespace

void fireAndForget(QCoro::Task<> task, AppLogger* logger) {
    fireAndForget(std::move(task), [logger](std::exception_ptr error) {
        // A null logger falls back to qWarning with `errorText`, so a failure is printed either
        // way.
        if (logger) {
            logger->error(error);
        } else {
            qWarning().noquote() << "Unhandled failure:" << errorText(error);
        }
    });
}

void fireAndForget(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError) {
    // Dropping the returned task is fine: QCoro frees a finished frame nobody awaits.
    (void)guard(std::move(task), std::move(onError));
}

} // namespace corvanta
