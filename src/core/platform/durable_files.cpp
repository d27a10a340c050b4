#include "core/platform/durable_files.h"

#include "core/errors/app_error.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <filesystem>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace corvanta {

namespace {

#ifndef Q_OS_WIN
QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

bool syncDescriptor(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}
#endif

} // namespace

void flushFileToDisk(QFile& file) {
    if (!file.isOpen()) throw FileSystemError(QStringLiteral("Cannot flush a file that is not open"), file.fileName());
    if (!file.flush())
        throw FileSystemError(QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()),
                              file.fileName());
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle))
        throw FileSystemError(QStringLiteral("Cannot flush %1 to disk").arg(file.fileName()), file.fileName());
#else
    if (!syncDescriptor(file.handle())) {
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
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        throw FileSystemError(QStringLiteral("Cannot open folder %1: %2").arg(folder, systemError(code)), folder);
    }
    const bool synced = syncDescriptor(fd);
    const int code = errno;
    ::close(fd);
    if (!synced)
        throw FileSystemError(QStringLiteral("Cannot flush folder %1 to disk: %2").arg(folder, systemError(code)),
                              folder);
#endif
}

void writeFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access) {
    const QString temporary = path + QStringLiteral(".tmp");
    QFile::remove(temporary); // what an interrupted write left behind
    QFile out(temporary);
    const bool opened = access == FileAccess::userOnly
                            ? out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                            : out.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (!opened)
        throw FileSystemError(QStringLiteral("Cannot create %1: %2").arg(temporary, out.errorString()), temporary);
    if (out.write(bytes) != bytes.size()) {
        const QString reason = out.errorString();
        out.close();
        QFile::remove(temporary);
        throw FileSystemError(QStringLiteral("Cannot write %1: %2").arg(temporary, reason), temporary);
    }
    try {
        flushFileToDisk(out);
    } catch (...) {
        out.close();
        QFile::remove(temporary);
        throw;
    }
    out.close();
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(), QFile::encodeName(path).toStdString(), error);
    if (error) {
        QFile::remove(temporary);
        throw FileSystemError(
            QStringLiteral("Cannot rename %1: %2").arg(temporary, QString::fromLocal8Bit(error.message())), path);
    }
    flushFolderToDisk(QFileInfo(path).absolutePath());
}

} // namespace corvanta
