#pragma once

#include "core/async/clock.h"

#include <QDateTime>

#include <algorithm>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace corvanta::test {

// A clock that stands still until the test moves it. One-shot timers fire only from `advanceTo`, in
// the order they fall due, with `now()` set to their due time while they fire; periodic timers tick
// only from `fire`.
class ManualClock final : public Clock {
public:
    ManualClock() : ManualClock(QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::LocalTime)) {}
    explicit ManualClock(QDateTime now) : m_state(std::make_shared<State>()) { m_state->now = std::move(now); }

    [[nodiscard]] QDateTime now() const override { return m_state->now; }

    [[nodiscard]] std::unique_ptr<Timer> startTimer(std::chrono::milliseconds delay,
                                                    std::function<void()> fire) override {
        const auto id = ++m_state->nextId;
        m_state->timers[id] = Pending{m_state->now.addMSecs(delay.count()), std::move(fire)};
        return std::make_unique<Handle>(m_state, id);
    }

    [[nodiscard]] std::unique_ptr<Timer> startPeriodicTimer(std::chrono::milliseconds period,
                                                            std::function<void()> onTick) override {
        const auto id = ++m_state->nextId;
        m_state->periodic[id] = Periodic{period, std::make_shared<std::function<void()>>(std::move(onTick))};
        return std::make_unique<Handle>(m_state, id);
    }

    // One tick of every running periodic timer with this period (a timer stopped by an earlier
    // tick does not tick).
    void fire(std::chrono::milliseconds period) {
        std::vector<quint64> ids;
        for (const auto& [id, timer] : m_state->periodic)
            if (timer.period == period) ids.push_back(id);
        for (auto id : ids) {
            auto it = m_state->periodic.find(id);
            if (it == m_state->periodic.end()) continue;
            auto tick = it->second.onTick; // kept alive while it runs
            (*tick)();
        }
    }
    [[nodiscard]] int running(std::chrono::milliseconds period) const {
        return static_cast<int>(std::count_if(m_state->periodic.begin(), m_state->periodic.end(),
                                              [&](const auto& entry) { return entry.second.period == period; }));
    }
    [[nodiscard]] int runningTotal() const { return static_cast<int>(m_state->periodic.size()); }

    // Moves to `to`, firing every timer due on the way (also timers armed while firing).
    void advanceTo(const QDateTime& to) {
        for (;;) {
            auto due = m_state->timers.end();
            for (auto it = m_state->timers.begin(); it != m_state->timers.end(); ++it) {
                if (it->second.due <= to && (due == m_state->timers.end() || it->second.due < due->second.due))
                    due = it;
            }
            if (due == m_state->timers.end()) break;
            auto fire = std::move(due->second.fire);
            m_state->now = due->second.due;
            m_state->timers.erase(due);
            fire();
        }
        m_state->now = to;
    }

    // Moves without firing anything.
    void setNow(const QDateTime& now) { m_state->now = now; }

    // Due times of the armed timers, earliest first.
    [[nodiscard]] std::vector<QDateTime> pendingTimers() const {
        std::vector<QDateTime> due;
        for (const auto& [id, pending] : m_state->timers) due.push_back(pending.due);
        std::sort(due.begin(), due.end());
        return due;
    }

private:
    struct Pending {
        QDateTime due;
        std::function<void()> fire;
    };
    struct Periodic {
        std::chrono::milliseconds period;
        std::shared_ptr<std::function<void()>> onTick;
    };
    struct State {
        QDateTime now;
        std::map<quint64, Pending> timers;
        std::map<quint64, Periodic> periodic;
        quint64 nextId = 0;
    };
    class Handle final : public Timer {
    public:
        Handle(std::weak_ptr<State> state, quint64 id) : m_state(std::move(state)), m_id(id) {}
        ~Handle() override {
            if (auto state = m_state.lock()) {
                state->timers.erase(m_id);
                state->periodic.erase(m_id);
            }
        }

    private:
        std::weak_ptr<State> m_state;
        quint64 m_id;
    };

    std::shared_ptr<State> m_state;
};

} // namespace corvanta::test
