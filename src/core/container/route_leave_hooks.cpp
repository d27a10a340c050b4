/*
 * Keeps route-prefix hooks keyed by owner and, when a location is left, awaits each matching hook
 * in turn.
 */
#include "core/container/route_leave_hooks.h"

#include <algorithm>

namespace corvanta {

void RouteLeaveHooks::set(const void* owner, QString routePrefix, Hook hook) {
    // Removing first also moves a replaced hook to the end of the run order.
    remove(owner);
    m_entries.push_back(Entry{owner, std::move(routePrefix), std::move(hook)});
}

void RouteLeaveHooks::remove(const void* owner) {
    std::erase_if(m_entries, [owner](const Entry& e) { return e.owner == owner; });
}

QCoro::Task<> RouteLeaveHooks::leave(QString location) {
    // A copy: a hook may register or remove hooks while it runs.
    std::vector<Hook> hooks;
    for (const auto& entry : m_entries) {
        // Prefix match: leaving "settings/camera" runs hooks registered for "settings" and for
        // "settings/camera".
        if (location.startsWith(entry.routePrefix)) hooks.push_back(entry.hook);
    }
    for (auto& hook : hooks) {
        auto running = hook();
        co_await std::move(running);
    }
}

} // namespace corvanta
