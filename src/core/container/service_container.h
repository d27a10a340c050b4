#pragma once

#include "core/errors/app_error.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace corvanta {

class ServiceContainer;

// A typed key of the container. Value entries have no factory and must be overridden at start-up;
// reading one that was not fails with `unsetMessage`.
template <class T>
struct Provider {
    const char* name;
    std::shared_ptr<T> (*create)(ServiceContainer&) = nullptr;
    const char* unsetMessage = nullptr;
};

// Owns every long-lived service and controller. Entries are created on first read and kept;
// `invalidate` drops one so that the next read makes it anew; `shutdown` runs the registered
// disposal actions in reverse creation order.
class ServiceContainer final : public QObject {
    Q_OBJECT
public:
    class Overrides {
    public:
        template <class T>
        Overrides& set(const Provider<T>& provider, std::shared_ptr<T> value) {
            m_values.emplace_back(static_cast<const void*>(&provider), std::shared_ptr<void>(std::move(value)));
            return *this;
        }
        // Adds `later`'s values after these: for a key set in both, `later` wins.
        Overrides& append(Overrides later) {
            for (auto& value : later.m_values) m_values.push_back(std::move(value));
            return *this;
        }

    private:
        friend class ServiceContainer;
        std::vector<std::pair<const void*, std::shared_ptr<void>>> m_values;
    };

    explicit ServiceContainer(Overrides overrides = {}, QObject* parent = nullptr);
    ~ServiceContainer() override;

    template <class T>
    T& read(const Provider<T>& provider) {
        return *readShared(provider);
    }

    template <class T>
    std::shared_ptr<T> readShared(const Provider<T>& provider) {
        const void* key = &provider;
        if (auto it = m_entries.find(key); it != m_entries.end())
            return std::static_pointer_cast<T>(it->second.value);
        if (auto it = m_overrides.find(key); it != m_overrides.end()) {
            store(key, it->second);
            return std::static_pointer_cast<T>(it->second);
        }
        if (!provider.create) {
            throw UnimplementedError(QString::fromUtf8(
                provider.unsetMessage ? provider.unsetMessage : "Provider has no value and no factory."));
        }
        if (m_shuttingDown) throw StateError(QStringLiteral("The service container is shutting down."));
        auto value = provider.create(*this);
        store(key, value);
        return value;
    }

    // The entry, or none for a value entry that was never set.
    template <class T>
    std::shared_ptr<T> readSharedIfSet(const Provider<T>& provider) {
        if (!provider.create && !m_entries.count(&provider) && !m_overrides.count(&provider)) return nullptr;
        return readShared(provider);
    }

    template <class T>
    [[nodiscard]] bool contains(const Provider<T>& provider) const {
        return m_entries.count(&provider) != 0;
    }

    // Registers `action` to run when the container shuts down or the entry is invalidated.
    template <class T>
    void onDispose(const Provider<T>& provider, std::function<QCoro::Task<>()> action) {
        m_disposers[&provider].push_back(std::move(action));
    }

    // Drops the entry; observers are told through `invalidated` and read it anew.
    template <class T>
    void invalidate(const Provider<T>& provider) {
        invalidateKey(&provider);
    }

    template <class T>
    [[nodiscard]] static const void* keyOf(const Provider<T>& provider) {
        return &provider;
    }

    // Runs every disposal action in reverse creation order, then drops the entries.
    [[nodiscard]] QCoro::Task<> shutdown();

Q_SIGNALS:
    void invalidated(const void* key);

private:
    struct Entry {
        std::shared_ptr<void> value;
        std::uint64_t order = 0;
    };

    void store(const void* key, std::shared_ptr<void> value);
    void invalidateKey(const void* key);

    std::map<const void*, std::shared_ptr<void>> m_overrides;
    std::map<const void*, Entry> m_entries;
    std::map<const void*, std::vector<std::function<QCoro::Task<>()>>> m_disposers;
    std::uint64_t m_nextOrder = 0;
    bool m_shuttingDown = false;
};

} // namespace corvanta
