#pragma once

#include "core/errors/app_error.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace corvanta::test {

namespace detail {

template <class T>
struct Outcome {
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    QEventLoop* loop = nullptr;
};

template <class T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->loop) outcome->loop->quit();
}

} // namespace detail

// Runs a task to completion on a nested event loop and returns its result, rethrowing what it
// threw. A task still running after `timeout` fails the test with a TimeoutError.
template <class T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    auto outcome = std::make_shared<detail::Outcome<T>>();
    (void)detail::drive<T>(std::move(task), outcome);
    if (!outcome->done) {
        QEventLoop loop;
        outcome->loop = &loop;
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
        outcome->loop = nullptr;
    }
    if (!outcome->done) throw TimeoutError(QStringLiteral("test task did not finish in time"));
    if (outcome->error) {
        // QtTest reports only "Caught unhandled exception": say what it was.
        try {
            std::rethrow_exception(outcome->error);
        } catch (const std::exception& error) {
            qWarning("the task threw: %s", error.what());
        } catch (...) {
        }
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

// Turns the event loop until `condition` holds or `timeout` passes; returns whether it holds.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition()) loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    if (condition()) return true;
    poll.start();
    loop.exec();
    return condition();
}

} // namespace corvanta::test
