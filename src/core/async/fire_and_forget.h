#pragma once

#include <QCoroTask>

#include <functional>

namespace corvanta {

class AppLogger;

// Starts a task nobody awaits. An exception that escapes it is written to the log (or to qWarning
// without a logger) instead of being lost silently.
void fireAndForget(QCoro::Task<> task, AppLogger* logger = nullptr);

// Same, with a callback for the failure (screens turn it into a message).
void fireAndForget(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError);

} // namespace corvanta
