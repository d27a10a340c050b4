#pragma once

#include "features/scale/data/serial_port_driver.h"

namespace corvanta {

// The production driver over libserialport. Each method is one or a few library calls; a
// negative result becomes a SerialPortError carrying the system's message and code when the
// library reports a system failure, or the library's own meaning of the result otherwise.
// Not exercised against a device in tests: libserialport 0.1.1 refuses pseudo-terminals.
class LibSerialPortDriver final : public SerialPortDriver {
public:
    // sp_get_port_by_name
    std::unique_ptr<SerialPort> portByName(const QString& name) override;
    // sp_list_ports, sp_get_port_name for each entry up to the terminating null, sp_free_port_list
    QStringList portNames() override;
};

} // namespace corvanta
