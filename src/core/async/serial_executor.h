#pragma once

#include "core/async/run_on.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace corvanta {

// One worker thread that runs jobs strictly in the order they were posted. Destroying the
// executor never waits: the thread finishes the jobs already posted and then ends by itself.
class SerialExecutor final {
public:
    explicit SerialExecutor(std::string name = "serial");
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    void post(std::function<void()> job);

    // Runs `fn` on the worker after every job posted before it; the awaiting coroutine resumes
    // on its own thread with the result or the original exception.
    template <class F, class R = std::invoke_result_t<F&>>
    [[nodiscard]] QCoro::Task<R> run(F fn) {
        auto promise = std::make_shared<QPromise<R>>();
        promise->start();
        QFuture<R> future = promise->future();
        post([promise, fn = std::move(fn)]() mutable {
            detail::fulfil(*promise, fn);
            promise->finish();
        });
        return detail::awaitFuture(std::move(future));
    }

private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        bool stopping = false;
    };
    std::shared_ptr<Queue> m_queue;
};

} // namespace corvanta
