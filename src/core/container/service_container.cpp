/*
 * Implements the container's storage and teardown. store gives each entry an increasing creation
 * number, and the destructor and shutdown both sort by it in reverse, so later entries are handled
 * before earlier ones. Invalidation removes an entry together with its disposal actions and emits
 * invalidated, so readers build the entry anew.
 */
#include "core/container/service_container.h"

#include "core/async/fire_and_forget.h"

#include <algorithm>

namespace corvanta {

ServiceContainer::ServiceContainer(Overrides overrides, QObject* parent) : QObject(parent) {
    // A later pair for the same key overwrites an earlier one, which is how Overrides::append lets
    // the later set win.
    for (auto& [key, value] : overrides.m_values) m_overrides[key] = std::move(value);
}

ServiceContainer::~ServiceContainer() {
    // Destroy entries newest first, so nothing outlives what it was built from.
    std::vector<std::pair<std::uint64_t, const void*>> order;
    for (const auto& [key, entry] : m_entries) order.emplace_back(entry.order, key);
    std::sort(order.rbegin(), order.rend());
    for (const auto& [_, key] : order) m_entries.erase(key);
}

void ServiceContainer::store(const void* key, std::shared_ptr<void> value) {
    m_entries[key] = Entry{std::move(value), m_nextOrder++};
}

void ServiceContainer::invalidateKey(const void* key) {
    if (auto disposers = m_disposers.extract(key)) {
        for (auto& action : disposers.mapped()) fireAndForget(action());
    }
    m_entries.erase(key);
    Q_EMIT invalidated(key);
}

QCoro::Task<> ServiceContainer::shutdown() {
    // A second call returns at once; the flag also makes readShared refuse to create new entries.
    if (m_shuttingDown) co_return;
    m_shuttingDown = true;
    std::vector<std::pair<std::uint64_t, const void*>> order;
    for (const auto& [key, entry] : m_entries) order.emplace_back(entry.order, key);
    std::sort(order.rbegin(), order.rend());
    for (const auto& [_, key] : order) {
        auto it = m_disposers.find(key);
        if (it == m_disposers.end()) continue;
        // The actions are moved out and the key erased before awaiting, so an action that runs on
        // into other code finds no disposers left for this key.
        auto actions = std::move(it->second);
        m_disposers.erase(it);
        for (auto& action : actions) {
            try {
                co_await action();
            } catch (const std::exception& e) {
                qWarning("Disposal failed: %s", e.what());
            }
        }
    }
}

} // namespace corvanta
