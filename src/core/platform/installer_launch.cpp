#include "core/platform/installer_launch.h"

#include <QDir>

namespace corvanta {

QString InstallerLaunch::fileName(const QString& version) {
#ifdef Q_OS_WIN
    return QStringLiteral("Corvanta-") + version + QStringLiteral("-Setup.exe");
#else
    return QStringLiteral("Corvanta-") + version + QStringLiteral(".deb");
#endif
}

InstallerLaunch InstallerLaunch::forInstaller(const QString& installerPath) {
#ifdef Q_OS_WIN
    // Silent: Windows asks the administrator's consent (the installer needs it), then the new
    // version goes over the old one with no pages to click through; the user's data stays.
    return {QDir::toNativeSeparators(installerPath), {QStringLiteral("/S")}};
#else
    // Not pkexec: it refuses to run once its parent has gone, and the station ends right after
    // starting the installer. The software installer lives in the desktop session and outlives us.
    return {QStringLiteral("xdg-open"), {installerPath}};
#endif
}

QString InstallerLaunch::joinPath(const QString& folder, const QString& name) {
    return QDir::toNativeSeparators(QDir::cleanPath(folder) + QLatin1Char('/') + name);
}

} // namespace corvanta
