#pragma once

#include <QString>

class QFile;

namespace corvanta {

// Forces what was written to an open file onto the disk, so it survives a power cut and not only
// a crash of the program. Throws FileSystemError.
void flushFileToDisk(QFile& file);

// Forces a folder's entries (a rename or a new file in it) onto the disk. Throws FileSystemError.
// Windows keeps folder entries in its journal and needs no call; there it does nothing.
void flushFolderToDisk(const QString& folder);

} // namespace corvanta
