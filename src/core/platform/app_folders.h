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
    QString temporary;          // downloads
    QString programFolder;      // the running program's own folder (ffmpeg, logo)
    QString userConfig;         // per-user configuration folder (installation configuration)
    // The program's private folder for captures and clips not yet in the library: kept across
    // restarts (the system's temporary folder is emptied at boot), never roaming between PCs.
    QString captures;

    // The folders of the signed-in user on this system.
    [[nodiscard]] static AppFolders standard();
    // Every folder below `root` (tests, benchmarks, demonstrations); the program folder stays real.
    [[nodiscard]] static AppFolders under(const QString& root);
    bool operator==(const AppFolders&) const = default;
};

} // namespace corvanta
