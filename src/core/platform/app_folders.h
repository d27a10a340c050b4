#pragma once

#include <QString>

namespace corvanta {

// The product's earlier name: existing installations keep their database (lower case, in the
// application folder) and their library (in Documents) under it, so neither moves.
inline constexpr auto storedDataFolderName = "velmora";
inline constexpr auto storedLibraryFolderName = "Velmora";

// The platform folders the product uses.
struct AppFolders {
    QString applicationSupport; // per-user data: database, preferences
    QString documents;          // default library root lives here
    QString temporary;          // downloads, incoming clips
    QString programFolder;      // the running program's own folder (ffmpeg, logo)
    QString userConfig;         // per-user configuration folder (installation configuration)

    // The folders of the signed-in user on this system.
    [[nodiscard]] static AppFolders standard();
    // Every folder below `root` (tests, benchmarks, demonstrations); the program folder stays real.
    [[nodiscard]] static AppFolders under(const QString& root);
    bool operator==(const AppFolders&) const = default;
};

} // namespace corvanta
