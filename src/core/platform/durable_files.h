#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace corvanta {

// Forces what was written to an open file onto the disk, so it survives a power cut and not only
// a crash of the program. Throws FileSystemError.
void flushFileToDisk(QFile& file);

// Forces a folder's entries (a rename or a new file in it) onto the disk. Throws FileSystemError.
// Windows keeps folder entries in its journal and needs no call; there it does nothing.
void flushFolderToDisk(const QString& folder);

enum class FileAccess { usual, userOnly };

// Writes `bytes` to `path` through "<path>.tmp", flushed to disk and then moved over any earlier
// file in one rename, so the name only ever holds a complete file. With `userOnly` the file is
// readable by its user alone from the moment it exists. Throws FileSystemError.
void writeFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access = FileAccess::usual);

} // namespace corvanta
