#pragma once

// Used by the PostgreSQL repository only: includes libpqxx.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <QStringList>

namespace corvanta {

class RecordingRegistryEvents;

// The second connection, on a thread of its own: waits for the trigger's notifications and hands
// them to the events object on its own thread.
struct RegistryListener {
    std::string uri;
    std::shared_ptr<std::atomic<int>> ownBackend;
    std::atomic<bool> stopping{false};
    std::atomic<bool> listening{false};
    std::mutex mutex;
    std::condition_variable wake;
    RecordingRegistryEvents* events = nullptr; // guarded by mutex; cleared when the repository goes
    std::thread thread;

    // Hands uuids to the events object on its own thread (empty: changes may have been missed).
    void announce(const QStringList& uuids);
    // Waits `interval` unless a stop is asked for first.
    void pause(std::chrono::milliseconds interval);
    // Listens until `stopping`, connecting again after a lost link.
    static void run(const std::shared_ptr<RegistryListener>& self);
};

} // namespace corvanta
