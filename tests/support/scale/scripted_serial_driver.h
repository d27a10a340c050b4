#pragma once

#include "features/scale/data/serial_port_driver.h"

#include <QMap>

#include <deque>
#include <memory>
#include <optional>
#include <variant>

namespace corvanta::test {

// A serial library stand-in that plays back what a test scripted for each port and logs every
// call ("lookup COM3", "open COM3", "configure COM3 9600/8/1", "close COM3", "release COM3").
class ScriptedSerialDriver final : public SerialPortDriver {
public:
    struct PortScript {
        std::optional<SerialPortError> lookupError;
        std::optional<SerialPortError> openError;
        std::optional<SerialPortError> configureError;
        // Each poll sees the front entry: bytes become waiting and are read; an error is thrown.
        std::deque<std::variant<QByteArray, SerialPortError>> input;
    };

    struct Shared {
        QMap<QString, PortScript> ports;
        std::optional<QStringList> portList;  // none: listing fails
        QStringList calls;
        int openPorts = 0;
        int livePorts = 0;
        long long waitingQueries = 0;
    };

    explicit ScriptedSerialDriver(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    std::unique_ptr<SerialPort> portByName(const QString& name) override {
        m_shared->calls << QStringLiteral("lookup ") + name;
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
            m_shared->calls << QStringLiteral("release ") + m_name;
            --m_shared->livePorts;
        }

        void openForReading() override {
            m_shared->calls << QStringLiteral("open ") + m_name;
            if (auto& error = script().openError) throw *error;
            m_open = true;
            ++m_shared->openPorts;
        }
        void configure(const SerialPortConfig& config) override {
            m_shared->calls << QStringLiteral("configure %1 %2/%3/%4")
                                   .arg(m_name)
                                   .arg(config.baudRate)
                                   .arg(config.dataBits)
                                   .arg(config.stopBits);
            if (auto& error = script().configureError) throw *error;
        }
        bool isOpen() const override { return m_open; }
        void close() noexcept override {
            m_shared->calls << QStringLiteral("close ") + m_name;
            if (m_open) --m_shared->openPorts;
            m_open = false;
        }
        int bytesWaiting() override {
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
