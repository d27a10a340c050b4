#pragma once

#include <functional>

namespace SQLite {
class Database;
}

namespace corvanta {

class AppLogger;

// What the tables of the file look like, supplied by the feature that owns them. The database runs
// these steps inside its start-up transaction and keeps `PRAGMA user_version` itself.
struct DatabaseSchema {
    int version = 0;
    // A new file (user_version 0).
    std::function<void(SQLite::Database&)> create;
    // A file of an older version.
    std::function<void(SQLite::Database&, int oldVersion, int newVersion, AppLogger&)> upgrade;
    // Every open of a file that is not newer than `version` (indexes added to existing files).
    std::function<void(SQLite::Database&)> ensure;
};

} // namespace corvanta
