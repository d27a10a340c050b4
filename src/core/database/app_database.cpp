#include "core/database/app_database.h"

#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFileInfo>

namespace corvanta {

namespace {

constexpr int kBusyTimeoutMs = 30000;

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

constexpr const char* kCreateUuidIndex = "CREATE UNIQUE INDEX recordings_uuid_index ON recordings(uuid)";

// The library lists and expires clips by finish time; without this index every listing sorts the
// whole table. Added to existing files too: it changes nothing another reader relies on.
constexpr const char* kCreateFinishedAtIndex =
    "CREATE INDEX IF NOT EXISTS recordings_finished_at_index ON recordings(finished_at)";

// Reads the file through a memory map instead of a read call per page: a full listing touches
// every page, and each call costs far more than the copy it makes.
constexpr const char* kMapFile = "PRAGMA mmap_size = 268435456";

// With a write-ahead log a commit is one append and one flush instead of a journal written,
// flushed, applied and deleted: a clean-up marks thousands of rows one commit at a time. FULL keeps
// every commit on disk before it returns, so a registered clip survives a power cut.
constexpr const char* kWriteAheadLog = "PRAGMA journal_mode = WAL";
constexpr const char* kFlushEveryCommit = "PRAGMA synchronous = FULL";

int storedVersion(SQLite::Database& db) { return db.execAndGet("PRAGMA user_version").getInt(); }

} // namespace

SQLite::Database& AppDatabase::State::require() const {
    if (!connection) throw StateError(QStringLiteral("Database has not been initialized."));
    return *connection;
}

AppDatabase::AppDatabase(std::shared_ptr<AppLogger> logger, QString applicationSupportFolder)
    : m_logger(std::move(logger)), m_applicationSupportFolder(std::move(applicationSupportFolder)),
      m_state(std::make_shared<State>()), m_executor(std::make_shared<SerialExecutor>("database")) {}

AppDatabase::~AppDatabase() = default;

QString AppDatabase::resolveDatabasePath() const {
    return QDir(m_applicationSupportFolder).filePath(QStringLiteral("velmora/database/velmora.db"));
}

QString AppDatabase::databasePath() const { return resolveDatabasePath(); }

SQLite::Database& AppDatabase::instance() const { return m_state->require(); }

QCoro::Task<> AppDatabase::initialize() {
    if (m_state->connection) co_return;
    const auto path = resolveDatabasePath();
    auto open = m_executor->run([state = m_state, logger = m_logger, path] {
        if (state->connection) return; // an earlier call opened it meanwhile
        const auto folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            throw FileSystemError(QStringLiteral("Cannot create the database folder %1").arg(folder), folder);
        auto db = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                     kBusyTimeoutMs);
        // The version is read again under the write lock, so a second opener (a retried start-up
        // while the first is still upgrading) waits and then sees the finished work.
        db->exec("BEGIN IMMEDIATE");
        try {
            const int version = storedVersion(*db);
            if (version == 0) {
                onCreate(*db);
                db->exec("PRAGMA user_version = " + std::to_string(schemaVersion));
            } else if (version < schemaVersion) {
                onUpgrade(*db, version, schemaVersion, *logger);
                db->exec("PRAGMA user_version = " + std::to_string(schemaVersion));
            }
            if (version <= schemaVersion) {
                db->exec(kCreateFinishedAtIndex);
            } else {
                logger->warning(QStringLiteral("Database version %1 is newer than this program's version %2; "
                                               "opening it unchanged")
                                    .arg(version)
                                    .arg(schemaVersion));
            }
            db->exec("COMMIT");
        } catch (...) {
            try {
                db->exec("ROLLBACK");
            } catch (...) {
                // The first error is the one worth reporting.
            }
            throw;
        }
        db->exec(kMapFile);
        db->exec(kWriteAheadLog);
        db->exec(kFlushEveryCommit);
        state->connection = std::move(db);
    });
    co_await std::move(open);
    m_logger->log(QStringLiteral("SQLite initialized at ") + path);
}

void AppDatabase::onCreate(SQLite::Database& db) {
    db.exec(kCreateAppSettings);
    db.exec(kCreateRecordings);
    db.exec(kCreateUuidIndex);
}

void AppDatabase::onUpgrade(SQLite::Database& db, int oldVersion, int newVersion, AppLogger& logger) {
    logger.warning(QStringLiteral("Database upgrade requested from version %1 to %2").arg(oldVersion).arg(newVersion));
    if (oldVersion < 2) db.exec("CREATE UNIQUE INDEX IF NOT EXISTS recordings_uuid_index ON recordings(uuid)");
    if (oldVersion < 3) {
        addColumnIfMissing(db, "weight_value", "REAL");
        addColumnIfMissing(db, "weight_unit", "TEXT");
        addColumnIfMissing(db, "weight_measured_at", "TEXT");
    }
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

void AppDatabase::addColumnIfMissing(SQLite::Database& db, const char* column, const char* definition) {
    SQLite::Statement columns(db, "PRAGMA table_info(recordings)");
    while (columns.executeStep()) {
        if (columns.getColumn("name").getString() == column) return;
    }
    db.exec(std::string("ALTER TABLE recordings ADD COLUMN ") + column + " " + definition);
}

} // namespace corvanta
