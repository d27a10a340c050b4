/*
 * Supplies PeriodicTimer through a factory, with each timer backed by a QTimer on the calling
 * thread's event loop. Destroying the returned object destroys its QTimer, and the ticks stop with
 * it.
 */
#include "features/scale/data/periodic_timer.h"

#include <QTimer>

namespace corvanta {

namespace {

class EventLoopTimer final : public PeriodicTimer {
public:
    EventLoopTimer(std::chrono::milliseconds period, std::function<void()> onTick) {
        // The connection belongs to the member timer, so onTick is never called after the wrapper
        // is destroyed.
        QObject::connect(&m_timer, &QTimer::timeout, std::move(onTick));
        m_timer.start(period);
    }

private:
    QTimer m_timer;
};

} // namespace

PeriodicTimerFactory eventLoopTimers() {
    return [](std::chrono::milliseconds period, std::function<void()> onTick) -> std::unique_ptr<PeriodicTimer> {
        return std::make_unique<EventLoopTimer>(period, std::move(onTick));
    };
}

} // namespace corvanta
