#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <type_traits>

namespace corvanta {

namespace detail {

// Runs `fn` and stores its result or the exception it threw, keeping the exception's own type
// (QtConcurrent on its own would turn it into QUnhandledException).
template <class R, class F>
void fulfil(QPromise<R>& promise, F& fn) {
    try {
        if constexpr (std::is_void_v<R>) {
            fn();
        } else {
            promise.addResult(fn());
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
}

template <class R>
[[nodiscard]] QCoro::Task<R> awaitFuture(QFuture<R> future) {
    if constexpr (std::is_void_v<R>) {
        co_await future;
    } else {
        co_return co_await future;
    }
}

} // namespace detail

// Runs blocking work on `pool` and resumes the awaiting coroutine on its own thread with the
// result, or with the exception the work threw.
template <class F, class R = std::invoke_result_t<F&>>
[[nodiscard]] QCoro::Task<R> runOn(QThreadPool* pool, F fn) {
    QFuture<R> future = QtConcurrent::run(
        pool, [fn = std::move(fn)](QPromise<R>& promise) mutable { detail::fulfil(promise, fn); });
    return detail::awaitFuture(std::move(future));
}

// With g++ 12, build the task in a local before awaiting it when `fn` captures anything:
// a capturing lambda written inside a co_await operand has its captures released twice.
template <class F, class R = std::invoke_result_t<F&>>
[[nodiscard]] QCoro::Task<R> runInBackground(F fn) {
    return runOn(QThreadPool::globalInstance(), std::move(fn));
}

} // namespace corvanta
