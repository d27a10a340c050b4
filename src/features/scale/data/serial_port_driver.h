#pragma once

#include "core/errors/app_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace corvanta {

// A failure reported by the serial library: its own message (may be empty) and error code.
// `message()` is the description an operator sees, both together.
class SerialPortError : public AppError {
public:
    SerialPortError(QString libraryMessage, int code);
    [[nodiscard]] const QString& libraryMessage() const noexcept { return m_libraryMessage; }
    [[nodiscard]] int code() const noexcept { return m_code; }

private:
    QString m_libraryMessage;
    int m_code;
};

struct SerialPortConfig {
    int baudRate = 9600;
    int dataBits = 8;
    int stopBits = 1;
    bool operator==(const SerialPortConfig&) const = default;
};

// One looked-up serial port. Destroying it releases the port and any configuration it holds;
// it does not close it. Every call that fails throws SerialPortError.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual void openForReading() = 0;
    // Baud rate, data bits, stop bits and no parity; flow control, RTS and DTR stay as they are.
    virtual void configure(const SerialPortConfig& config) = 0;
    // Whether the port was opened and has not been closed since.
    [[nodiscard]] virtual bool isOpen() const = 0;
    // Best effort: a port that will not close is released all the same.
    virtual void close() noexcept = 0;
    [[nodiscard]] virtual int bytesWaiting() = 0;
    // Up to `count` bytes that are already waiting, without blocking.
    [[nodiscard]] virtual QByteArray readWaiting(int count) = 0;
};

// The serial library itself, kept behind this seam so the service can be driven by scripts.
class SerialPortDriver {
public:
    virtual ~SerialPortDriver() = default;
    [[nodiscard]] virtual std::unique_ptr<SerialPort> portByName(const QString& name) = 0;
    [[nodiscard]] virtual QStringList portNames() = 0;
};

} // namespace corvanta
