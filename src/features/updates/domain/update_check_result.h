#pragma once

#include <QDateTime>
#include <QString>

namespace corvanta {

// What the published, signed manifest says, next to the installed version.
struct UpdateCheckResult {
    QString currentVersion;
    QString latestVersion; // digits and dots only
    QString sha256; // upper case, or empty
    QString downloadUrl;
    QString releaseNotes;
    qint64 length = 0; // the installer's size in bytes
    QDateTime expires; // the manifest is refused after this moment

    [[nodiscard]] bool hasUpdate() const { return compareVersions(latestVersion, currentVersion) > 0; }

    // Dot-separated numbers, the first four parts compared; a missing part or one that is not a
    // whole number counts as 0. Negative, zero or positive.
    [[nodiscard]] static int compareVersions(const QString& a, const QString& b);

    bool operator==(const UpdateCheckResult&) const = default;
};

} // namespace corvanta
