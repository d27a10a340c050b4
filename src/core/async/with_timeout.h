#pragma once

#include "core/errors/app_error.h"

#include <QPromise>
#include <QTimer>

#include <QCoroFuture>
#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>

namespace corvanta {

namespace detail {

template <class T>
struct Race {
    QPromise<void> settled;
    bool done = false;
    bool timedOut = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;

    void finish() {
        done = true;
        settled.finish();
    }
};

template <class T>
[[nodiscard]] QCoro::Task<> runRace(QCoro::Task<T> operation, std::shared_ptr<Race<T>> race) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(operation);
        } else {
            race->value = co_await std::move(operation);
        }
    } catch (...) {
        race->error = std::current_exception();
    }
    if (!race->done) race->finish();
}

} // namespace detail

// Waits for `operation` at most `limit`. In time: its result or its error. Too late: a
// TimeoutError with `message`; the operation goes on and its late result is dropped.
template <class T>
[[nodiscard]] QCoro::Task<T> withTimeout(QCoro::Task<T> operation, std::chrono::milliseconds limit, QString message) {
    auto race = std::make_shared<detail::Race<T>>();
    race->settled.start();
    auto settled = race->settled.future();
    QTimer::singleShot(limit, [race] {
        if (race->done) return;
        race->timedOut = true;
        race->finish();
    });
    (void)detail::runRace<T>(std::move(operation), race);
    co_await settled;
    if (race->timedOut) throw TimeoutError(message);
    if (race->error) std::rethrow_exception(race->error);
    if constexpr (!std::is_void_v<T>) co_return std::move(*race->value);
}

} // namespace corvanta
