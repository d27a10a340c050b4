#include "core/platform/app_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
#endif

namespace corvanta {

namespace {

QString runningProgramFolder() {
    const auto dir = QCoreApplication::applicationDirPath();
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

#ifdef Q_OS_WIN
QString knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path)))
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return folder;
}
#endif

// The per-user folder for the program's own data: the roaming application data folder on
// Windows (%APPDATA%, which follows the user between PCs of a domain), XDG data elsewhere.
QString perUserDataFolder() {
#ifdef Q_OS_WIN
    if (const QString folder = knownFolder(FOLDERID_RoamingAppData); !folder.isEmpty()) return folder;
#endif
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// Per-user data that stays on this PC: %LOCALAPPDATA% on Windows (a roaming profile would carry
// every capture to the domain's server), XDG data elsewhere.
QString perUserLocalDataFolder() {
#ifdef Q_OS_WIN
    if (const QString folder = knownFolder(FOLDERID_LocalAppData); !folder.isEmpty()) return folder;
#endif
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace

AppFolders AppFolders::standard() {
    // Per-user folders named after the product, without an organisation level.
    return {
        perUserDataFolder() + QStringLiteral("/corvanta"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QStandardPaths::writableLocation(QStandardPaths::TempLocation),
        runningProgramFolder(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/corvanta"),
        perUserLocalDataFolder() + QStringLiteral("/corvanta/captures"),
    };
}

AppFolders AppFolders::under(const QString& root) {
    return {
        root + QStringLiteral("/support"), root + QStringLiteral("/documents"), root + QStringLiteral("/temp"),
        runningProgramFolder(),                   root + QStringLiteral("/config"),
        root + QStringLiteral("/support/captures"),
    };
}

} // namespace corvanta
