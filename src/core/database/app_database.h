#pragma once

#include "core/async/serial_executor.h"
#include "core/database/database_schema.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace SQLite {
class Database;
}

namespace corvanta {

class AppLogger;

// Owns the recording database file. Every statement runs on the database's own worker thread, in
// the order it was asked for: `co_await db.run([](SQLite::Database& c) { ... })`.
class AppDatabase final {
public:
    AppDatabase(std::shared_ptr<AppLogger> logger, QString applicationSupportFolder, DatabaseSchema schema);
    ~AppDatabase();

    // Opens, creates or upgrades the file; does nothing when it is already open.
    [[nodiscard]] QCoro::Task<> initialize();
    [[nodiscard]] bool isOpen() const { return m_state->connection != nullptr; }
    [[nodiscard]] QString databasePath() const;

    // The open connection; only to be used on the database worker (inside `run`).
    [[nodiscard]] SQLite::Database& instance() const;

    template <class F, class R = std::invoke_result_t<F&, SQLite::Database&>>
    [[nodiscard]] QCoro::Task<R> run(F fn) {
        return m_executor->run([state = m_state, fn = std::move(fn)]() mutable -> R {
            return fn(state->require());
        });
    }

private:
    struct State {
        std::unique_ptr<SQLite::Database> connection;
        SQLite::Database& require() const;
    };

    QString resolveDatabasePath() const;

    std::shared_ptr<AppLogger> m_logger;
    QString m_applicationSupportFolder;
    std::shared_ptr<const DatabaseSchema> m_schema;
    std::shared_ptr<State> m_state;
    // Shared with pending jobs: dropping the database never waits for them.
    std::shared_ptr<SerialExecutor> m_executor;
};

} // namespace corvanta
