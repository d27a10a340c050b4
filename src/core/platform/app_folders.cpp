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

// The per-user folder for the program's own data: the roaming application data folder on
// Windows (%APPDATA%, which follows the user between PCs of a domain), XDG data elsewhere.
QString perUserDataFolder() {
#ifdef Q_OS_WIN
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &path)))
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    if (!folder.isEmpty()) return folder;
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
    };
}

AppFolders AppFolders::under(const QString& root) {
    return {
        root + QStringLiteral("/support"), root + QStringLiteral("/documents"), root + QStringLiteral("/temp"),
        runningProgramFolder(),                   root + QStringLiteral("/config"),
    };
}

} // namespace corvanta
