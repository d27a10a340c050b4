#pragma once

#include <QString>

class QFile;

namespace corvanta {

// Creates `path` as a new file, readable and writable by the user alone, and opens it for writing.
// Fails when anything already has that name, a link included (nothing is followed or reused), so
// what is written lands in a file this call made. Throws FileSystemError.
void createNewFile(QFile& file, const QString& path);

// Opens the user's own regular file for reading without following a link; false when nothing has
// that name. Throws FileSystemError when it is a link, a folder or (Linux) someone else's file; on
// Windows, whose per-user folders are private already, the owner is not compared, but nobody can
// change, rename or remove the file while it stays open (others may still read and run it).
[[nodiscard]] bool openOwnFileForReading(QFile& file, const QString& path);

} // namespace corvanta
