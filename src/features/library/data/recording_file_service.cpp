/*
 * Carries out the library's file actions off the calling thread: existence checks and the trash
 * move run through runInBackground, while showing, opening and sharing are handed to the desktop
 * shell. The service keeps only its shell and clock, and trashTarget is a pure function that the
 * move calls once or twice to pick a free name.
 */
#include "features/library/data/recording_file_service.h"

#include "core/async/clock.h"
#include "core/async/run_on.h"
#include "core/errors/app_error.h"
#include "core/platform/desktop_shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace corvanta {

namespace {

QCoro::Task<bool> fileExists(QString path) {
    // QFileInfo::isFile is false both for a missing path and for a directory, so a folder at the
    // clip's path counts as no file.
    auto check = runInBackground([path] { return QFileInfo(path).isFile(); });
    co_return co_await std::move(check);
}

} // namespace

RecordingFileService::RecordingFileService(std::shared_ptr<DesktopShell> shell, std::shared_ptr<Clock> clock)
    : m_shell(std::move(shell)), m_clock(std::move(clock)) {}

QString RecordingFileService::trashTarget(const QString& path, bool nameTaken, qint64 nowMs) {
    const QFileInfo file(path);
    const QDir trash(file.dir().filePath(QStringLiteral(".trash")));
    if (!nameTaken) return trash.filePath(file.fileName());
    // The extension is what follows the last dot; a name without one gets nothing after the time.
    const QString suffix = file.suffix();
    // With nowMs 12345, "clip.tar.gz" keeps its full base "clip.tar" and becomes
    // "clip.tar_12345.gz", while "notes" becomes "notes_12345".
    const QString base = suffix.isEmpty() ? file.fileName() : file.completeBaseName();
    const QString extension = suffix.isEmpty() ? QString() : u'.' + suffix;
    return trash.filePath(base + u'_' + QString::number(nowMs) + extension);
}

QCoro::Task<QString> RecordingFileService::moveToTrash(QString path) {
    // The time is read here, on the caller's thread, and copied into the background job, so the
    // clock is never touched from that job.
    const qint64 nowMs = m_clock->now().toMSecsSinceEpoch();
    auto move = runInBackground([path, nowMs]() -> QString {
        if (!QFileInfo(path).isFile()) return path;
        const QString trash = QFileInfo(path).dir().filePath(QStringLiteral(".trash"));
        // mkpath also succeeds when the folder already exists, so later clips from the same folder
        // reuse the same trash.
        if (!QDir().mkpath(trash)) throw FileSystemError(QStringLiteral("Could not create the trash folder."), trash);
        QString target = trashTarget(path, false, nowMs);
        // Only two names are tried: if the timestamped name is also taken, QFile::rename refuses
        // to overwrite it and the move fails with FileSystemError.
        if (QFileInfo::exists(target)) target = trashTarget(path, true, nowMs);
        if (!QFile::rename(path, target))
            throw FileSystemError(QStringLiteral("Could not move the file to the trash folder."), path);
        return target;
    });
    co_return co_await std::move(move);
}

QCoro::Task<> RecordingFileService::openFolder(QString path) {
    auto exists = fileExists(path);
    if (!co_await std::move(exists)) throw FileSystemError(QStringLiteral("ไม่พบไฟล์วิดีโอในเครื่อง"), path);
    co_await m_shell->showInFolder(path);
}

QCoro::Task<> RecordingFileService::play(QString path) {
    auto exists = fileExists(path);
    if (!co_await std::move(exists)) throw FileSystemError(QStringLiteral("Video file does not exist."), path);
    co_await m_shell->openFile(path);
}

QCoro::Task<QSet<QString>> RecordingFileService::unreachable(QStringList paths) {
    auto check = runInBackground([paths] {
        QSet<QString> missing;
        for (const auto& path : paths) {
            if (!QFileInfo(path).isFile()) missing.insert(path);
        }
        return missing;
    });
    co_return co_await std::move(check);
}

QCoro::Task<std::optional<QString>> RecordingFileService::share(QString path) {
    co_return co_await m_shell->shareFile(path, QStringLiteral("Velmora video"));
}

} // namespace corvanta
