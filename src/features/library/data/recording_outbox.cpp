/*
 * Keeps unsent registry rows in a local table that every operation creates first through ready, so
 * no call has to come first. A row's values are stored as a JSON array of strings and nulls.
 * sequence is AUTOINCREMENT, so its numbers only grow and are never reused after deletion. This
 * lets a sender read the oldest entries, send them and remove through the last sequence it sent,
 * without touching rows appended meanwhile.
 */
#include "features/library/data/recording_outbox.h"

#include "core/database/app_database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>

namespace corvanta {

namespace {

// Created on first use, not by the library's schema: a desk that never shares its library keeps
// its file exactly as it was.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS recordings_outbox ("
    "sequence INTEGER PRIMARY KEY AUTOINCREMENT, "
    "uuid TEXT NOT NULL UNIQUE, "
    "row_values TEXT NOT NULL, "
    "queued_at TEXT NOT NULL)";

SQLite::Database& ready(SQLite::Database& db) {
    db.exec(kCreate);
    return db;
}

std::string encode(const RegistryRowValues& values) {
    auto array = nlohmann::json::array();
    // An absent value becomes JSON null and text becomes a JSON string, so {"a", none} encodes as
    // ["a",null]; dump with default settings throws on text that is not valid UTF-8.
    for (const auto& value : values) array.push_back(value ? nlohmann::json(*value) : nlohmann::json(nullptr));
    return array.dump();
}

RegistryRowValues decode(const std::string& text) {
    RegistryRowValues values;
    for (const auto& value : nlohmann::json::parse(text)) {
        if (value.is_null()) {
            values.emplace_back();
        } else {
            // Any element that is neither null nor a string makes get throw, as does malformed
            // text in parse, so one damaged entry fails the whole read.
            values.emplace_back(value.get<std::string>());
        }
    }
    return values;
}

int countIn(SQLite::Database& db) { return db.execAndGet("SELECT COUNT(*) FROM recordings_outbox").getInt(); }

} // namespace

RecordingOutbox::RecordingOutbox(std::shared_ptr<AppDatabase> database) : m_database(std::move(database)) {}

QCoro::Task<> RecordingOutbox::append(QString uuid, RegistryRowValues values, QString queuedAt) {
    return m_database->run([uuid, values = std::move(values), queuedAt](SQLite::Database& db) {
        SQLite::Statement insert(ready(db), "INSERT INTO recordings_outbox (uuid, row_values, queued_at) VALUES (?, ?, ?)");
        insert.bind(1, uuid.toStdString());
        insert.bind(2, encode(values));
        insert.bind(3, queuedAt.toStdString());
        insert.exec();
    });
}

QCoro::Task<std::vector<OutboxEntry>> RecordingOutbox::oldest(int limit) {
    auto read = m_database->run([limit](SQLite::Database& db) {
        auto entries = std::make_shared<std::vector<OutboxEntry>>();
        SQLite::Statement query(ready(db),
                                "SELECT sequence, uuid, row_values FROM recordings_outbox ORDER BY sequence LIMIT ?");
        query.bind(1, limit);
        while (query.executeStep()) {
            entries->push_back({.sequence = query.getColumn(0).getInt64(),
                                .uuid = QString::fromStdString(query.getColumn(1).getString()),
                                .values = decode(query.getColumn(2).getString())});
        }
        return entries;
    });
    const auto entries = co_await std::move(read);
    co_return std::move(*entries);
}

QCoro::Task<int> RecordingOutbox::removeThrough(qint64 sequence) {
    return m_database->run([sequence](SQLite::Database& db) {
        SQLite::Statement remove(ready(db), "DELETE FROM recordings_outbox WHERE sequence <= ?");
        remove.bind(1, static_cast<int64_t>(sequence));
        remove.exec();
        // Counting in the same database call reports what is left right after the delete.
        return countIn(db);
    });
}

QCoro::Task<int> RecordingOutbox::count() {
    // Going through ready makes count return 0, instead of failing, on a file whose outbox was
    // never used.
    return m_database->run([](SQLite::Database& db) { return countIn(ready(db)); });
}

} // namespace corvanta
