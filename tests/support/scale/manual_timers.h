/*
 * Hands out periodic timers that never tick on their own: each timer adds itself to a shared
 * registry when built and removes itself when destroyed, and `fire` runs the tick of every live
 * timer with a given period. The factory's lambda and every timer hold the registry by shared
 * pointer, so timers may outlive the ManualTimers that made them. The counts read that same
 * registry, so a timer counts as running from construction until destruction.
 */
#pragma once

#include "features/scale/data/periodic_timer.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace corvanta::test {

// Periodic timers that tick only when the test says so.
class ManualTimers {
public:
    [[nodiscard]] PeriodicTimerFactory factory() {
        return [registry = m_registry](std::chrono::milliseconds period,
                                       std::function<void()> onTick) -> std::unique_ptr<PeriodicTimer> {
            return std::make_unique<Timer>(registry, period, std::move(onTick));
        };
    }

    // One tick of every running timer with this period.
    void fire(std::chrono::milliseconds period) {
        // A copy is walked because a tick may create or destroy timers and so change the live
        // vector; the check against the live list skips a timer that an earlier tick in this same
        // call destroyed.
        const auto timers = m_registry->timers;
        for (auto* timer : timers) {
            const auto& live = m_registry->timers;
            if (timer->period == period && std::find(live.begin(), live.end(), timer) != live.end()) timer->onTick();
        }
    }

    // Counts live timers with exactly this period, matched by equality of the durations.
    [[nodiscard]] int running(std::chrono::milliseconds period) const {
        return static_cast<int>(std::count_if(m_registry->timers.begin(), m_registry->timers.end(),
                                              [&](const Timer* t) { return t->period == period; }));
    }
    [[nodiscard]] int runningTotal() const { return static_cast<int>(m_registry->timers.size()); }

private:
    struct Timer;
    struct Registry {
        std::vector<Timer*> timers;
    };
    struct Timer final : PeriodicTimer {
        Timer(std::shared_ptr<Registry> r, std::chrono::milliseconds p, std::function<void()> tick)
            : registry(std::move(r)), period(p), onTick(std::move(tick)) {
            registry->timers.push_back(this);
        }
        // Removes this timer by pointer, so `fire` and the counts stop seeing it at once.
        ~Timer() override { std::erase(registry->timers, this); }
        std::shared_ptr<Registry> registry;
        std::chrono::milliseconds period;
        std::function<void()> onTick;
    };

    std::shared_ptr<Registry> m_registry = std::make_shared<Registry>();
};

} // namespace corvanta::test
