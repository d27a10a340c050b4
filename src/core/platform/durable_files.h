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

// Creates `folder` (with its parents) as the user's own: not a link, owned by the running user,
// readable and writable by that user alone (its mode is tightened when it was wider). Throws
// FileSystemError when the folder belongs to someone else, is a link, or is shared on purpose
// (sticky, as the system's temporary folder). On Windows the per-user
// application data folders are already private; there only links are refused.
void preparePrivateFolder(const QString& folder);

// A regular file (not a link, not a device) owned by the running user: only such a file inside a
// private folder is taken as the program's own.
[[nodiscard]] bool isOwnRegularFile(const QString& path);

enum class LinkOutcome { linked, otherVolume };

// Gives `source` a second name, `target`, on the same volume: the same file, nothing copied, and
// `source` stays until the caller removes it, so the file has a name at every moment. Never
// replaces a file already at `target`. Returns `otherVolume` (nothing done) when the two lie on
// different volumes or the file system has no such names (FAT, some network shares); then the
// caller copies. The file is on disk before it gets the name. Throws FileSystemError for any
// other failure (the target exists, the folder cannot be written).
[[nodiscard]] LinkOutcome linkWithoutReplacing(const QString& source, const QString& target);

} // namespace corvanta
