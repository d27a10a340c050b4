#include "app/startup/station_lock.h"

#include <QDir>
#include <QLockFile>

namespace corvanta {

StationLock::StationLock(std::unique_ptr<QLockFile> lock) : m_lock(std::move(lock)) {}

StationLock::~StationLock() = default;

QString StationLock::lockFilePath(const AppFolders& folders) {
    return QDir(folders.applicationSupport).filePath(QStringLiteral("corvanta.lock"));
}

std::unique_ptr<StationLock> StationLock::claim(const AppFolders& folders) {
    QDir().mkpath(folders.applicationSupport);
    auto lock = std::make_unique<QLockFile>(lockFilePath(folders));
    // Never taken over by age: a station records for hours. A lock whose program is gone (killed,
    // power cut) is recognised by its process and taken over at once.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) return nullptr;
        lock.reset();
    }
    return std::unique_ptr<StationLock>(new StationLock(std::move(lock)));
}

} // namespace corvanta
