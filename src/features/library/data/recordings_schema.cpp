/*
 * Describes the local library file to the database core as a version number plus three callbacks.
 * create builds the current layout in an empty file, and upgrade walks an older file forward step
 * by step. ensure adds the lookup indexes with IF NOT EXISTS, so it is harmless on any file. Which
 * callback runs, and when, is decided by the code that consumes DatabaseSchema.
 */
#include "features/library/data/recordings_schema.h"

#include "core/logging/app_logger.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string>

namespace corvanta {

namespace {

constexpr const char* kCreateAppSettings =
    "CREATE TABLE app_settings ("
    "key TEXT PRIMARY KEY, "
    "value TEXT NOT NULL, "
    "updated_at TEXT NOT NULL)";

constexpr const char* kCreateRecordings =
    "CREATE TABLE recordings ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "uuid TEXT NOT NULL, "
    "tracking_number TEXT NOT NULL, "
    "order_number TEXT, "
    "order_source TEXT, "
    "file_name TEXT, "
    "local_path TEXT, "
    "started_at TEXT, "
    "finished_at TEXT, "
    "duration_seconds INTEGER, "
    "resolution_width INTEGER, "
    "resolution_height INTEGER, "
    "fps INTEGER, "
    "video_codec TEXT, "
    "audio_codec TEXT, "
    "audio_enabled INTEGER NOT NULL DEFAULT 0, "
    "camera_id TEXT, "
    "camera_name TEXT, "
    "microphone_id TEXT, "
    "microphone_name TEXT, "
    "file_size INTEGER, "
    "sha256 TEXT, "
    "recording_status TEXT NOT NULL, "
    "is_returned INTEGER NOT NULL DEFAULT 0, "
    "sync_status TEXT NOT NULL DEFAULT 'localOnly', "
    "sync_progress REAL, "
    "sync_error TEXT, "
    "drive_file_id TEXT, "
    "drive_url TEXT, "
    "share_url TEXT, "
    "uploaded_at TEXT, "
    "google_account_email TEXT, "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, "
    "deleted_at TEXT, "
    "weight_value REAL, "
    "weight_unit TEXT, "
    "weight_measured_at TEXT, "
    "compressed_path TEXT, "
    "compressed_size INTEGER, "
    "compression_status TEXT NOT NULL DEFAULT 'none', "
    "compressed_at TEXT)";

// Unique, so a second insert with the same uuid fails instead of creating a duplicate clip.
constexpr const char* kCreateUuidIndex = "CREATE UNIQUE INDEX recordings_uuid_index ON recordings(uuid)";

// The library lists and expires clips by finish time; without this index every listing sorts the
// whole table. Added to existing files too: it changes nothing another reader relies on.
constexpr const char* kCreateFinishedAtIndex =
    "CREATE INDEX IF NOT EXISTS recordings_finished_at_index ON recordings(finished_at)";

// Every start of a recording asks whether its tracking number already has a clip.
constexpr const char* kCreateTrackingNumberIndex =
    "CREATE INDEX IF NOT EXISTS recordings_tracking_number_index ON recordings(tracking_number, finished_at)";

// Lays out the version-7 table in one go; the finish-time and tracking-number indexes are not made
// here but left to ensure.
void create(SQLite::Database& db) {
    db.exec(kCreateAppSettings);
    db.exec(kCreateRecordings);
    db.exec(kCreateUuidIndex);
}

void addColumnIfMissing(SQLite::Database& db, const char* column, const char* definition) {
    SQLite::Statement columns(db, "PRAGMA table_info(recordings)");
    while (columns.executeStep()) {
        if (columns.getColumn("name").getString() == column) return;
    }
    db.exec(std::string("ALTER TABLE recordings ADD COLUMN ") + column + " " + definition);
}

// Steps are gated by oldVersion alone and run in order: a file at version 3 gets is_returned (4),
// then the compression columns (5), the sync columns (6) and google_account_email (7). newVersion
// is only logged.
void upgrade(SQLite::Database& db, int oldVersion, int newVersion, AppLogger& logger) {
    logger.warning(QStringLiteral("Database upgrade requested from version %1 to %2").arg(oldVersion).arg(newVersion));
    if (oldVersion < 2) db.exec("CREATE UNIQUE INDEX IF NOT EXISTS recordings_uuid_index ON recordings(uuid)");
    if (oldVersion < 3) {
        addColumnIfMissing(db, "weight_value", "REAL");
        addColumnIfMissing(db, "weight_unit", "TEXT");
        addColumnIfMissing(db, "weight_measured_at", "TEXT");
    }
    // SQLite refuses to add a NOT NULL column without a non-null default, which is why is_returned
    // and compression_status carry DEFAULT values.
    if (oldVersion < 4) addColumnIfMissing(db, "is_returned", "INTEGER NOT NULL DEFAULT 0");
    if (oldVersion < 5) {
        addColumnIfMissing(db, "compressed_path", "TEXT");
        addColumnIfMissing(db, "compressed_size", "INTEGER");
        addColumnIfMissing(db, "compression_status", "TEXT NOT NULL DEFAULT 'none'");
        addColumnIfMissing(db, "compressed_at", "TEXT");
    }
    if (oldVersion < 6) {
        addColumnIfMissing(db, "sync_progress", "REAL");
        addColumnIfMissing(db, "sync_error", "TEXT");
        addColumnIfMissing(db, "drive_file_id", "TEXT");
        addColumnIfMissing(db, "drive_url", "TEXT");
        addColumnIfMissing(db, "share_url", "TEXT");
        addColumnIfMissing(db, "uploaded_at", "TEXT");
    }
    if (oldVersion < 7) addColumnIfMissing(db, "google_account_email", "TEXT");
}

void ensure(SQLite::Database& db) {
    db.exec(kCreateFinishedAtIndex);
    db.exec(kCreateTrackingNumberIndex);
}

} // namespace

DatabaseSchema recordingsDatabaseSchema() {
    return DatabaseSchema{.version = recordingsSchemaVersion, .create = create, .upgrade = upgrade, .ensure = ensure};
}

} // namespace corvanta
