#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace corvanta {

// Where "now" and timers come from: the one seam for time. Services that plan work by the wall clock
// or tick periodically take one, so tests can stand at any date and time and fire timers without
// waiting.
class Clock {
public:
    // A pending one-shot timer; dropping it cancels the timer.
    class Timer {
    public:
        virtual ~Timer() = default;
    };

    virtual ~Clock() = default;
    // The current local time.
    [[nodiscard]] virtual QDateTime now() const = 0;
    // Calls `fire` once on the calling thread's event loop after `delay`, unless the handle is
    // dropped first.
    [[nodiscard]] virtual std::unique_ptr<Timer> startTimer(std::chrono::milliseconds delay,
                                                            std::function<void()> fire) = 0;
    // Calls `onTick` every `period` on the calling thread's event loop until the handle is dropped.
    [[nodiscard]] virtual std::unique_ptr<Timer> startPeriodicTimer(std::chrono::milliseconds period,
                                                                    std::function<void()> onTick) = 0;
};

// The real clock: the system's local time and QTimer.
class SystemClock final : public Clock {
public:
    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] std::unique_ptr<Timer> startTimer(std::chrono::milliseconds delay,
                                                    std::function<void()> fire) override;
    [[nodiscard]] std::unique_ptr<Timer> startPeriodicTimer(std::chrono::milliseconds period,
                                                            std::function<void()> onTick) override;
};

} // namespace corvanta
