/*
 * Runs posted jobs one at a time, in posting order, on one detached thread that shares the queue
 * with the executor; destroying the executor only raises the stopping flag.
 */
#include "core/async/serial_executor.h"

namespace corvanta {

SerialExecutor::SerialExecutor(std::string name) : m_queue(std::make_shared<Queue>()) {
    // The thread keeps its own reference to the queue, so the queue lives on after the executor
    // until the thread returns.
    std::thread([queue = m_queue, name = std::move(name)] {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(queue->mutex);
                queue->wake.wait(lock, [&] { return queue->stopping || !queue->jobs.empty(); });
                if (queue->jobs.empty()) return; // stopping and drained
                job = std::move(queue->jobs.front());
                queue->jobs.pop_front();
            }
            job();
        }
    }).detach();
}

SerialExecutor::~SerialExecutor() {
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->stopping = true;
    }
    m_queue->wake.notify_one();
}

void SerialExecutor::post(std::function<void()> job) {
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->jobs.push_back(std::move(job));
    }
    m_queue->wake.notify_one();
}

} // namespace corvanta
