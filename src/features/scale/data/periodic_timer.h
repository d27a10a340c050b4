#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace corvanta {

// A running periodic timer; destroying it stops it. Behind a factory so tests can fire ticks
// themselves instead of waiting for them.
class PeriodicTimer {
public:
    virtual ~PeriodicTimer() = default;
};

using PeriodicTimerFactory =
    std::function<std::unique_ptr<PeriodicTimer>(std::chrono::milliseconds period, std::function<void()> onTick)>;

// Timers on the calling thread's event loop.
[[nodiscard]] PeriodicTimerFactory eventLoopTimers();

} // namespace corvanta
