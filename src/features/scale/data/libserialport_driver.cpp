/*
 * Implements the serial-port seam over libserialport. Every library call passes through check,
 * which returns non-negative results and hands negative ones to raise to become SerialPortError.
 * LibSerialPort owns one sp_port and a configuration it creates lazily, and frees both when
 * destroyed. It tracks the open state itself. Listing ports walks the library's null-terminated
 * array and then frees it.
 */
#include "features/scale/data/libserialport_driver.h"

#include <libserialport.h>

#include <vector>

namespace corvanta {

namespace {

// Only a system failure leaves a last error behind; the library's other results have fixed meanings.
[[noreturn]] void raise(sp_return result) {
    // Only this result leaves a system code and message behind. The message is copied into a
    // QString before the library's buffer is freed.
    if (result == SP_ERR_FAIL) {
        const int code = sp_last_error_code();
        char* message = sp_last_error_message();
        QString text = message ? QString::fromLocal8Bit(message).trimmed() : QString();
        sp_free_error_message(message);
        throw SerialPortError(text, code);
    }
    switch (result) {
    case SP_ERR_ARG:
        throw SerialPortError(QStringLiteral("Invalid arguments"), result);
    case SP_ERR_MEM:
        throw SerialPortError(QStringLiteral("Memory allocation failed"), result);
    case SP_ERR_SUPP:
        throw SerialPortError(QStringLiteral("Operation not supported"), result);
    default:
        // Other negative results get an empty library message, so the error text shows only the
        // code.
        throw SerialPortError(QString(), result);
    }
}

int check(sp_return result) {
    if (result < 0) raise(result);
    // Non-negative results pass through as counts, such as bytes waiting or bytes read.
    return result;
}

class LibSerialPort final : public SerialPort {
public:
    explicit LibSerialPort(sp_port* port) : m_port(port) {}
    // The destructor frees the port and the configuration without closing the port; closing is the
    // caller's job.
    ~LibSerialPort() override {
        if (m_config) sp_free_config(m_config);
        sp_free_port(m_port);
    }
    LibSerialPort(const LibSerialPort&) = delete;
    LibSerialPort& operator=(const LibSerialPort&) = delete;

    void openForReading() override {
        check(sp_open(m_port, SP_MODE_READ));
        m_open = true;
    }

    void configure(const SerialPortConfig& config) override {
        // A fresh configuration leaves every setting unchanged until one is set on it.
        if (!m_config) check(sp_new_config(&m_config));
        check(sp_set_config_baudrate(m_config, config.baudRate));
        check(sp_set_config_bits(m_config, config.dataBits));
        check(sp_set_config_stopbits(m_config, config.stopBits));
        // Parity is always none, since SerialPortConfig has no field for it.
        check(sp_set_config_parity(m_config, SP_PARITY_NONE));
        // Nothing reaches the port until this call, so a failure in an earlier setter leaves the
        // port's settings unchanged.
        check(sp_set_config(m_port, m_config));
    }

    // Tracked here rather than asked through sp_get_port_handle, whose result type differs per
    // system; the port is open exactly between a successful sp_open and sp_close.
    bool isOpen() const override { return m_open; }

    // The result of sp_close is ignored, so the port counts as closed even when closing fails.
    void close() noexcept override {
        sp_close(m_port);
        m_open = false;
    }

    int bytesWaiting() override { return check(sp_input_waiting(m_port)); }

    QByteArray readWaiting(int count) override {
        if (count <= 0) return {};
        // The buffer is left uninitialised and then truncated to the count actually read: asking
        // for 64 bytes when 10 arrive returns 10.
        QByteArray buffer(count, Qt::Uninitialized);
        const int read = check(sp_nonblocking_read(m_port, buffer.data(), static_cast<size_t>(count)));
        buffer.truncate(read);
        return buffer;
    }

private:
    sp_port* m_port;
    sp_port_config* m_config = nullptr;
    bool m_open = false;
};

} // namespace

std::unique_ptr<SerialPort> LibSerialPortDriver::portByName(const QString& name) {
    sp_port* port = nullptr;
    check(sp_get_port_by_name(name.toLocal8Bit().constData(), &port));
    return std::make_unique<LibSerialPort>(port);
}

QStringList LibSerialPortDriver::portNames() {
    sp_port** ports = nullptr;
    check(sp_list_ports(&ports));
    QStringList names;
    // Entries whose name comes back null are skipped.
    for (sp_port** entry = ports; *entry; ++entry) {
        if (const char* name = sp_get_port_name(*entry)) names.append(QString::fromLocal8Bit(name));
    }
    sp_free_port_list(ports);
    return names;
}

} // namespace corvanta
