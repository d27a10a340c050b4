#pragma once

#include "features/scale/data/serial_port_driver.h"

#include <QMap>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace corvanta::test {

// Holds a library call on the worker until the test releases it, as a hung device does. Gives up
// by itself after a few seconds so a service that calls it on the test's own thread fails
// instead of hanging the run.
class Gate {
public:
    void pass() {
        m_entered = true;
        std::unique_lock lock(m_mutex);
        if (!m_wake.wait_for(lock, std::chrono::seconds(3), [this] { return m_released; })) m_timedOut = true;
    }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }
    [[nodiscard]] bool entered() const { return m_entered; }
    [[nodiscard]] bool timedOut() const { return m_timedOut; }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::atomic<bool> m_entered = false;
    std::atomic<bool> m_timedOut = false;
};

// A serial library stand-in that plays back what a test scripted for each port and logs every
// call ("lookup COM3", "open COM3", "configure COM3 9600/8/1", "close COM3", "release COM3").
// The service calls it from its worker thread: the script is set up before connecting and the
// log is read through log(); the counters can be watched at any time.
class ScriptedSerialDriver final : public SerialPortDriver {
public:
    struct PortScript {
        std::optional<SerialPortError> lookupError;
        std::optional<SerialPortError> openError;
        std::optional<SerialPortError> configureError;
        // Each poll sees the front entry: bytes become waiting and are read; an error is thrown.
        std::deque<std::variant<QByteArray, SerialPortError>> input;
        // Passed before opening and before each query of waiting bytes.
        std::shared_ptr<Gate> openGate;
        std::shared_ptr<Gate> readGate;
    };

    struct Shared {
        QMap<QString, PortScript> ports;
        std::optional<QStringList> portList;  // none: listing fails
        std::atomic<int> openPorts = 0;
        std::atomic<int> livePorts = 0;
        std::atomic<long long> waitingQueries = 0;

        [[nodiscard]] QStringList log() const {
            std::lock_guard lock(mutex);
            return calls;
        }
        void record(const QString& call) {
            std::lock_guard lock(mutex);
            calls << call;
        }

    private:
        mutable std::mutex mutex;
        QStringList calls;
    };

    explicit ScriptedSerialDriver(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    std::unique_ptr<SerialPort> portByName(const QString& name) override {
        m_shared->record(QStringLiteral("lookup ") + name);
        auto& script = m_shared->ports[name];
        if (script.lookupError) throw *script.lookupError;
        return std::make_unique<Port>(m_shared, name);
    }

    QStringList portNames() override {
        if (!m_shared->portList) throw SerialPortError(QStringLiteral("listing failed"), 5);
        return *m_shared->portList;
    }

private:
    class Port final : public SerialPort {
    public:
        Port(std::shared_ptr<Shared> shared, QString name) : m_shared(std::move(shared)), m_name(std::move(name)) {
            ++m_shared->livePorts;
        }
        ~Port() override {
            m_shared->record(QStringLiteral("release ") + m_name);
            --m_shared->livePorts;
        }

        void openForReading() override {
            if (auto gate = script().openGate) gate->pass();
            m_shared->record(QStringLiteral("open ") + m_name);
            if (auto& error = script().openError) throw *error;
            m_open = true;
            ++m_shared->openPorts;
        }
        void configure(const SerialPortConfig& config) override {
            m_shared->record(QStringLiteral("configure %1 %2/%3/%4")
                                 .arg(m_name)
                                 .arg(config.baudRate)
                                 .arg(config.dataBits)
                                 .arg(config.stopBits));
            if (auto& error = script().configureError) throw *error;
        }
        bool isOpen() const override { return m_open; }
        void close() noexcept override {
            m_shared->record(QStringLiteral("close ") + m_name);
            if (m_open) --m_shared->openPorts;
            m_open = false;
        }
        int bytesWaiting() override {
            if (auto gate = script().readGate) gate->pass();
            ++m_shared->waitingQueries;
            auto& input = script().input;
            if (input.empty()) return 0;
            if (auto* error = std::get_if<SerialPortError>(&input.front())) {
                const SerialPortError thrown = *error;
                input.pop_front();
                throw thrown;
            }
            return static_cast<int>(std::get<QByteArray>(input.front()).size());
        }
        QByteArray readWaiting(int count) override {
            auto& input = script().input;
            if (input.empty()) return {};
            QByteArray bytes = std::get<QByteArray>(input.front());
            input.pop_front();
            return bytes.left(count);
        }

    private:
        PortScript& script() { return m_shared->ports[m_name]; }

        std::shared_ptr<Shared> m_shared;
        QString m_name;
        bool m_open = false;
    };

    std::shared_ptr<Shared> m_shared;
};

} // namespace corvanta::test
