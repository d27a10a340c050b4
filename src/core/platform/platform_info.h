#pragma once

#include <QString>

namespace corvanta {

struct PlatformInfo {
    QString operatingSystem;

    // "windows" on Windows, "linux" on Linux.
    [[nodiscard]] static PlatformInfo current();
    // The file name of a program called `baseName` on this system ("ffmpeg" -> "ffmpeg.exe" on Windows).
    [[nodiscard]] static QString executableFileName(const QString& baseName);
    bool operator==(const PlatformInfo&) const = default;
};

} // namespace corvanta
