/*
 * Backs SystemClock with Qt. `now()` is the local wall time, and both timer kinds wrap a heap
 * QTimer owned by a handle. Dropping the handle stops the timer and frees it later on the event
 * loop. That is why `fire` may safely drop its own handle while the QTimer is still emitting.
 */
#include "core/async/clock.h"

#include <QTimer>

namespace corvanta {

namespace {

class QtTimer final : public Clock::Timer {
public:
    // The QTimer has no parent and belongs to this handle alone. The timer is also the
    // connection's context, so the connection dies with it, and it starts at once.
    QtTimer(std::chrono::milliseconds delay, std::function<void()> fire, bool singleShot) : m_timer(new QTimer) {
        m_timer->setSingleShot(singleShot);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [fire = std::move(fire)] { fire(); });
        m_timer->start(delay);
    }
    // The handle is often dropped from inside `fire`, while the QTimer is still emitting.
    ~QtTimer() override {
        // Stopping first keeps a periodic timer from ticking again before the deferred delete
        // runs.
        m_timer->stop();
        m_timer->deleteLater();
    }

private:
    QTimer* m_timer;
};

} // namespace

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

std::unique_ptr<Clock::Timer> SystemClock::startTimer(std::chrono::milliseconds delay, std::function<void()> fire) {
    // One-shot timer: `singleShot` is true, so `fire` runs at most once.
    return std::make_unique<QtTimer>(delay, std::move(fire), true);
}

std::unique_ptr<Clock::Timer> SystemClock::startPeriodicTimer(std::chrono::milliseconds period,
                                                              std::function<void()> onTick) {
    // Periodic timer: `singleShot` is false, so `onTick` repeats every `period` until the handle
    // is dropped.
    return std::make_unique<QtTimer>(period, std::move(onTick), false);
}

} // namespace corvanta
