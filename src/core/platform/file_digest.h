#pragma once

#include <QByteArray>
#include <QString>

namespace corvanta {

// SHA-256 of a file in lower-case hexadecimal, streamed in blocks (blocking: call it off the UI
// thread). Throws FileSystemError.
[[nodiscard]] QString sha256OfFile(const QString& path);

// SHA-256 of a few bytes held in memory (a line, a token), in lower-case hexadecimal.
[[nodiscard]] QString sha256OfBytes(const QByteArray& bytes);

} // namespace corvanta
