/*
 * Opens files with every check made on the opened handle itself, so renaming or swapping the path
 * afterwards cannot change the verdict. createNewFile makes a file whose name must not exist yet,
 * owner read and write only on POSIX; openOwnFileForReading opens an existing file only when it is
 * a regular file of the running user and not a link, and returns false when it is absent. Both get
 * a system handle first and then hand it to the QFile, whose name is set beforehand so fileName()
 * reports the path.
 */
#include "core/platform/exclusive_files.h"

#include "core/errors/app_error.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvanta {

namespace {

#ifdef Q_OS_WIN
std::wstring nativePath(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

// Hands a system handle to `file`, which closes it from then on.
void adoptHandle(QFile& file, HANDLE handle, int crtFlags, QIODevice::OpenMode mode, const QString& path) {
    // On success the descriptor owns the handle; only on failure is the handle closed here, and
    // afterwards only the descriptor is closed.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), crtFlags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        throw FileSystemError(QStringLiteral("Cannot open %1").arg(path), path);
    }
    // AutoCloseHandle gives the descriptor to the QFile; when open fails it is closed here so
    // nothing leaks.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        _close(fd);
        throw FileSystemError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()), path);
    }
}
#else
QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

void adoptDescriptor(QFile& file, int fd, QIODevice::OpenMode mode, const QString& path) {
    // Same hand-over as on Windows: the QFile closes the descriptor from now on, or it is closed
    // here on failure.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileSystemError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()), path);
    }
}
#endif

} // namespace

void createNewFile(QFile& file, const QString& path) {
    file.setFileName(path);
#ifdef Q_OS_WIN
    // CREATE_NEW fails on any existing name, a link's included.
    const HANDLE handle = CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw FileSystemError(QStringLiteral("Cannot create %1 (error %2)").arg(path).arg(GetLastError()), path);
    adoptHandle(file, handle, _O_WRONLY, QIODevice::WriteOnly, path);
#else
    // O_CREAT with O_EXCL fails on any existing name, a dangling link included, and O_NOFOLLOW
    // refuses a link; the mode 0600 is given at creation, subject to the umask.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        const int code = errno;
        throw FileSystemError(QStringLiteral("Cannot create %1: %2").arg(path, errnoText(code)), path);
    }
    adoptDescriptor(file, fd, QIODevice::WriteOnly, path);
#endif
}

bool openOwnFileForReading(QFile& file, const QString& path) {
    file.setFileName(path);
    const auto notOwn = [&path] {
        return FileSystemError(QStringLiteral("%1 is not the user's own file").arg(path), path);
    };
#ifdef Q_OS_WIN
    // Opens a link itself rather than what it points to; no write or delete sharing, so the file
    // stays as it is for as long as it is open.
    const HANDLE handle = CreateFileW(nativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A missing file or folder is not an error: false tells the caller there is nothing to
        // read.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return false;
        throw FileSystemError(QStringLiteral("Cannot open %1 (error %2)").arg(path).arg(code), path);
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        CloseHandle(handle);
        throw notOwn();
    }
    adoptHandle(file, handle, _O_RDONLY, QIODevice::ReadOnly, path);
#else
    // O_NONBLOCK keeps the open from hanging on a FIFO, which fstat then refuses as not a regular
    // file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT) return false;
        if (code == ELOOP) throw notOwn(); // a link
        throw FileSystemError(QStringLiteral("Cannot open %1: %2").arg(path, errnoText(code)), path);
    }
    // Judged by what was opened: a name swapped after the check cannot change the answer.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        ::close(fd);
        throw notOwn();
    }
    adoptDescriptor(file, fd, QIODevice::ReadOnly, path);
#endif
    // True only once the QFile is open for reading and owns the handle.
    return true;
}

} // namespace corvanta
