#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <vector>

namespace corvanta {

// Work that must finish before the operator leaves a route, registered by whoever owns what must
// be released (the camera session is suspended when the settings are left). The frame runs them.
class RouteLeaveHooks final {
public:
    using Hook = std::function<QCoro::Task<>()>;

    // Runs `hook` whenever a location beginning with `routePrefix` is left. One hook per owner:
    // registering again for the same owner replaces the earlier one (an entry made anew).
    void set(const void* owner, QString routePrefix, Hook hook);
    void remove(const void* owner);

    // Runs the hooks for leaving `location`, in registration order; a hook that throws stops the
    // navigation and its error reaches the caller.
    [[nodiscard]] QCoro::Task<> leave(QString location);

private:
    struct Entry {
        const void* owner;
        QString routePrefix;
        Hook hook;
    };
    std::vector<Entry> m_entries;
};

} // namespace corvanta
