/*
 * Builds the message an operator sees for a SerialPortError from the library's text and code,
 * while keeping both raw values.
 */
#include "features/scale/data/serial_port_driver.h"

namespace corvanta {

namespace {

QString describe(const QString& libraryMessage, int code) {
    // An empty library message with code 5 gives "Serial port error (error code 5)".
    const QString text = libraryMessage.isEmpty() ? QStringLiteral("Serial port error") : libraryMessage;
    return QStringLiteral("%1 (error code %2)").arg(text).arg(code);
}

} // namespace

SerialPortError::SerialPortError(QString libraryMessage, int code)
    : AppError(describe(libraryMessage, code)), m_libraryMessage(std::move(libraryMessage)), m_code(code) {}

} // namespace corvanta
