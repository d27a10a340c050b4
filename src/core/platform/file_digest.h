#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace corvanta {

// SHA-256 of a file in lower-case hexadecimal, streamed in blocks (blocking: call it off the UI
// thread). Throws FileSystemError.
[[nodiscard]] QString sha256OfFile(const QString& path);
// The same of a file already open for reading, from where it stands to its end.
[[nodiscard]] QString sha256OfOpenFile(QFile& file);

// SHA-256 of a few bytes held in memory (a line, a token), in lower-case hexadecimal.
[[nodiscard]] QString sha256OfBytes(const QByteArray& bytes);

} // namespace corvanta
