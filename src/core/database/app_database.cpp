#include "core/database/app_database.h"

#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "core/platform/app_folders.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFileInfo>

namespace corvanta {

namespace {

constexpr int kBusyTimeoutMs = 30000;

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

AppDatabase::AppDatabase(std::shared_ptr<AppLogger> logger, QString applicationSupportFolder, DatabaseSchema schema)
    : m_logger(std::move(logger)), m_applicationSupportFolder(std::move(applicationSupportFolder)),
      m_schema(std::make_shared<const DatabaseSchema>(std::move(schema))),
      m_state(std::make_shared<State>()), m_executor(std::make_shared<SerialExecutor>("database")) {}

AppDatabase::~AppDatabase() = default;

QString AppDatabase::resolveDatabasePath() const {
    const auto name = QString::fromLatin1(storedDataFolderName);
    return QDir(m_applicationSupportFolder).filePath(name + QStringLiteral("/database/") + name + QStringLiteral(".db"));
}

QString AppDatabase::databasePath() const { return resolveDatabasePath(); }

SQLite::Database& AppDatabase::instance() const { return m_state->require(); }

QCoro::Task<> AppDatabase::initialize() {
    if (m_state->connection) co_return;
    const auto path = resolveDatabasePath();
    auto open = m_executor->run([state = m_state, logger = m_logger, schema = m_schema, path] {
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
            const int target = schema->version;
            if (version == 0) {
                if (schema->create) schema->create(*db);
                db->exec("PRAGMA user_version = " + std::to_string(target));
            } else if (version < target) {
                if (schema->upgrade) schema->upgrade(*db, version, target, *logger);
                db->exec("PRAGMA user_version = " + std::to_string(target));
            }
            if (version <= target) {
                if (schema->ensure) schema->ensure(*db);
            } else {
                logger->warning(QStringLiteral("Database version %1 is newer than this program's version %2; "
                                               "opening it unchanged")
                                    .arg(version)
                                    .arg(target));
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

} // namespace corvanta
