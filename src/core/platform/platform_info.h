#pragma once

#include <QString>

namespace corvanta {

struct PlatformInfo {
    QString operatingSystem;

    // "windows" on Windows, "linux" on Linux.
    [[nodiscard]] static PlatformInfo current();
    // The file name of a program called `baseName` on this system ("ffmpeg" -> "ffmpeg.exe" on Windows).
    [[nodiscard]] static QString executableFileName(const QString& baseName);
    // A command-line mode of the windowed program: on Windows, standard output and error go to the
    // console it was started from (they already go wherever they were redirected). Elsewhere nothing.
    static void attachToParentConsole();
    // Process-wide settings the toolkit needs on this system, made before anything else runs.
    static void prepareProcess();
    bool operator==(const PlatformInfo&) const = default;
};

} // namespace corvanta
