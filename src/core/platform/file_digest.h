#pragma once

#include <QString>

namespace corvanta {

// SHA-256 of a file in lower-case hexadecimal, streamed in blocks (blocking: call it off the UI
// thread). Throws FileSystemError.
[[nodiscard]] QString sha256OfFile(const QString& path);

} // namespace corvanta
