#pragma once

#include <QString>
#include <QStringList>

namespace corvanta {

// How this system names and starts a downloaded installer of the program.
struct InstallerLaunch {
    QString program;
    QStringList arguments;

    // Windows: "Corvanta-<version>-Setup.exe"; Linux: "Corvanta-<version>.deb".
    [[nodiscard]] static QString fileName(const QString& version);
    // Windows: the installer itself, silent (`/S`). Linux: the desktop's opener for the package,
    // which hands it to the software installer; that one asks for the administrator's consent.
    [[nodiscard]] static InstallerLaunch forInstaller(const QString& installerPath);
    // `folder` + separator + `name`, with this system's separator.
    [[nodiscard]] static QString joinPath(const QString& folder, const QString& name);

    bool operator==(const InstallerLaunch&) const = default;
};

} // namespace corvanta
