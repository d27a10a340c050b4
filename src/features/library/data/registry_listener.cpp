/*
 * Runs the registry's LISTEN loop on a dedicated thread. Each pass opens a connection, registers a
 * Receiver on the registry channel and polls for notifications; the uuids received in one poll are
 * batched and posted to the events object through announce. A lost link or any exception marks the
 * listener as not listening, waits a second and reconnects. The first successful reconnect then
 * announces an empty list.
 */
#include "features/library/data/registry_listener.h"

#include "features/library/data/postgres_registry_schema.h"
#include "features/library/domain/recording_registry_events.h"

#include <pqxx/pqxx>

namespace corvanta {

namespace {

// Keeps the link-free notifications of other stations, by uuid.
class Receiver final : public pqxx::notification_receiver {
public:
    Receiver(pqxx::connection_base& connection, std::shared_ptr<std::atomic<int>> ownBackend, QStringList& received)
        : pqxx::notification_receiver(connection, registryChannel), m_ownBackend(std::move(ownBackend)),
          m_received(received) {}

    void operator()(const std::string& payload, int backendPid) override {
        // This desk's own statements: it knows about those already.
        if (backendPid == m_ownBackend->load()) return;
        const auto uuid = QString::fromStdString(payload);
        // A uuid notified twice within one poll is announced only once.
        if (!m_received.contains(uuid)) m_received << uuid;
    }

private:
    std::shared_ptr<std::atomic<int>> m_ownBackend;
    QStringList& m_received;
};

} // namespace

void RegistryListener::announce(const QStringList& uuids) {
    std::lock_guard lock(mutex);
    // Checked under the lock, so events cannot be cleared between the check and the post.
    if (!events) return;
    QMetaObject::invokeMethod(events, [e = events, uuids] { e->announceRowsChanged(uuids); }, Qt::QueuedConnection);
}

void RegistryListener::pause(std::chrono::milliseconds interval) {
    std::unique_lock lock(mutex);
    wake.wait_for(lock, interval, [this] { return stopping.load(); });
}

void RegistryListener::run(const std::shared_ptr<RegistryListener>& self) {
    bool missed = false;
    while (!self->stopping) {
        try {
            pqxx::connection connection(self->uri);
            QStringList received;
            // received is declared before receiver, so the list the receiver writes into outlives
            // it.
            Receiver receiver(connection, self->ownBackend, received);
            self->listening = true;
            if (missed) self->announce({}); // whatever changed meanwhile was not heard
            missed = false;
            while (!self->stopping) {
                // Waits at most 0 s plus 200000 µs, so stopping is checked about five times a
                // second.
                connection.await_notification(0, 200000);
                if (!connection.is_open()) throw pqxx::broken_connection("registry listener lost its link");
                if (!received.isEmpty()) {
                    self->announce(received);
                    received.clear();
                }
            }
        } catch (const std::exception&) {
            self->listening = false;
            missed = true;
            self->pause(std::chrono::seconds(1));
        }
    }
    self->listening = false;
}

} // namespace corvanta
