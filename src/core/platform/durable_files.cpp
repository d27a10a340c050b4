/*
 * Makes writes survive a power cut and checks that folders and files are the running user's own.
 * flushFileToDisk pushes an open file's data from the system's cache to the device, and
 * flushFolderToDisk does the same for a folder's entries on POSIX. writeFileAtomically chains them
 * in a fixed order: write a ".tmp" file beside the target, flush it, rename it over the target,
 * then flush the folder. preparePrivateFolder and isOwnRegularFile decide ownership, and
 * linkWithoutReplacing flushes a file before giving it a second name. Every failure is thrown as
 * FileSystemError carrying the path involved.
 */
#include "core/platform/durable_files.h"

#include "core/errors/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <filesystem>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvanta {

namespace {

#ifndef Q_OS_WIN
QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Retries fsync only when a signal interrupted it (EINTR); any other failure returns false with
// errno still holding the cause, so callers must read errno straight after.
bool syncDescriptor(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}
#endif

} // namespace

// QFile::flush only empties Qt's own buffer into the system; the platform call after it is what
// reaches the disk.
void flushFileToDisk(QFile& file) {
    if (!file.isOpen()) throw FileSystemError(QStringLiteral("Cannot flush a file that is not open"), file.fileName());
    if (!file.flush())
        throw FileSystemError(QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()),
                              file.fileName());
#ifdef Q_OS_WIN
    // QFile holds a C runtime descriptor; _get_osfhandle maps it back to the Windows handle that
    // FlushFileBuffers takes.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle))
        throw FileSystemError(QStringLiteral("Cannot flush %1 to disk").arg(file.fileName()), file.fileName());
#else
    if (!syncDescriptor(file.handle())) {
        // errno is copied before the message is built, since the string calls may overwrite it.
        const int code = errno;
        throw FileSystemError(QStringLiteral("Cannot flush %1 to disk: %2").arg(file.fileName(), systemError(code)),
                              file.fileName());
    }
#endif
}

void flushFolderToDisk(const QString& folder) {
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
#else
    const QByteArray path = QFile::encodeName(folder);
    // O_DIRECTORY makes the open fail unless the path is a folder; the descriptor serves only for
    // fsync.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        throw FileSystemError(QStringLiteral("Cannot open folder %1: %2").arg(folder, systemError(code)), folder);
    }
    const bool synced = syncDescriptor(fd);
    // errno is saved before close, which may change it; it is read only when the sync failed.
    const int code = errno;
    ::close(fd);
    if (!synced)
        throw FileSystemError(QStringLiteral("Cannot flush folder %1 to disk: %2").arg(folder, systemError(code)),
                              folder);
#endif
}

void writeFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access) {
    // The temporary lies in the target's own folder, so the rename stays within one volume.
    const QString temporary = path + QStringLiteral(".tmp");
    QFile::remove(temporary); // what an interrupted write left behind
    QFile out(temporary);
    // NewOnly refuses a ".tmp" that reappeared after the removal above; with userOnly the
    // owner-only permissions are given as the file is created, so it is never readable by others.
    const bool opened = access == FileAccess::userOnly
                            ? out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                            : out.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (!opened)
        throw FileSystemError(QStringLiteral("Cannot create %1: %2").arg(temporary, out.errorString()), temporary);
    // A short write counts as a failure; the reason is taken before close, and the half-written
    // temporary is removed so no partial file stays behind.
    if (out.write(bytes) != bytes.size()) {
        const QString reason = out.errorString();
        out.close();
        QFile::remove(temporary);
        throw FileSystemError(QStringLiteral("Cannot write %1: %2").arg(temporary, reason), temporary);
    }
    // Any flush failure also removes the temporary, then rethrows the original error unchanged.
    try {
        flushFileToDisk(out);
    } catch (...) {
        out.close();
        QFile::remove(temporary);
        throw;
    }
    out.close();
    std::error_code error;
    // The error_code form reports failure here instead of throwing filesystem_error, so it becomes
    // a FileSystemError after the temporary is removed.
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(), QFile::encodeName(path).toStdString(), error);
    if (error) {
        QFile::remove(temporary);
        throw FileSystemError(
            QStringLiteral("Cannot rename %1: %2").arg(temporary, QString::fromLocal8Bit(error.message())), path);
    }
    // Makes the rename itself durable; if this throws, the new content already sits under `path`.
    flushFolderToDisk(QFileInfo(path).absolutePath());
}

void preparePrivateFolder(const QString& folder) {
    // Checked before mkpath, so a link standing in the folder's place is refused rather than
    // followed.
    if (QFileInfo(folder).isSymLink())
        throw FileSystemError(QStringLiteral("%1 is a link, not the program's own folder").arg(folder), folder);
    if (!QDir().mkpath(folder)) throw FileSystemError(QStringLiteral("Cannot create folder %1").arg(folder), folder);
#ifdef Q_OS_WIN
    if (QFileInfo(folder).isJunction())
        throw FileSystemError(QStringLiteral("%1 is a link, not the program's own folder").arg(folder), folder);
#else
    const QByteArray path = QFile::encodeName(folder);
    // Opened without following a link, then judged by what was opened: nothing can be swapped in
    // between the check and the change of mode.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        throw FileSystemError(QStringLiteral("Cannot open folder %1: %2").arg(folder, systemError(code)), folder);
    }
    struct stat status {};
    const bool read = ::fstat(fd, &status) == 0;
    const int code = errno;
    if (!read) {
        ::close(fd);
        throw FileSystemError(QStringLiteral("Cannot read folder %1: %2").arg(folder, systemError(code)), folder);
    }
    // A folder shared on purpose (the system's temporary folder) is never narrowed.
    if (status.st_uid != ::geteuid() || (status.st_mode & S_ISVTX) != 0) {
        ::close(fd);
        throw FileSystemError(QStringLiteral("Folder %1 is not the user's own").arg(folder), folder);
    }
    // Example: a folder of mode 0755 has 055 in the group and other bits, so it is narrowed to
    // 0700; a folder already at 0700 is left untouched.
    if ((status.st_mode & 077) != 0 && ::fchmod(fd, S_IRWXU) != 0) {
        const int chmodCode = errno;
        ::close(fd);
        throw FileSystemError(QStringLiteral("Cannot make folder %1 private: %2").arg(folder, systemError(chmodCode)),
                              folder);
    }
    ::close(fd);
#endif
}

bool isOwnRegularFile(const QString& path) {
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.isSymLink() && !info.isJunction();
#else
    struct stat status {};
    // lstat looks at the name itself, so a symbolic link reports as a link and fails S_ISREG.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return false;
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
#endif
}

// The inner block closes the file before the link is made; opening it read-write needs write
// permission on the source.
LinkOutcome linkWithoutReplacing(const QString& source, const QString& target) {
    {
        // What the encoder wrote may still sit in the cache: on disk before the second name.
        QFile file(source);
        if (!file.open(QIODevice::ReadWrite))
            throw FileSystemError(QStringLiteral("Cannot open %1: %2").arg(source, file.errorString()), source);
        flushFileToDisk(file);
    }
#ifdef Q_OS_WIN
    const auto from = QDir::toNativeSeparators(source).toStdWString();
    const auto to = QDir::toNativeSeparators(target).toStdWString();
    // CreateHardLinkW takes the new name first and the existing file second, and fails when the
    // new name exists.
    if (CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return LinkOutcome::linked;
    const DWORD code = GetLastError();
    // These codes are all taken as the volume not offering such names; nothing was created, so the
    // caller can copy instead.
    if (code == ERROR_NOT_SAME_DEVICE || code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED ||
        code == ERROR_ACCESS_DENIED)
        return LinkOutcome::otherVolume;
    throw FileSystemError(QStringLiteral("Cannot link %1 as %2 (error %3)").arg(source, target).arg(code), target);
#else
    // link() fails with EEXIST when `target` exists, which reaches the throw below rather than
    // replacing it.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
        // Makes the new folder entry durable, as writeFileAtomically does after its rename.
        flushFolderToDisk(QFileInfo(target).absolutePath());
        return LinkOutcome::linked;
    }
    const int code = errno;
    // EXDEV is a different volume, EPERM and EOPNOTSUPP a file system without hard links, EMLINK a
    // file at its maximum link count.
    if (code == EXDEV || code == EPERM || code == EOPNOTSUPP || code == EMLINK) return LinkOutcome::otherVolume;
    throw FileSystemError(QStringLiteral("Cannot link %1 as %2: %3").arg(source, target, systemError(code)), target);
#endif
}

} // namespace corvanta
