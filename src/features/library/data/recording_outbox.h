#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvanta {

class AppDatabase;

// A row as the registry's insert takes it: one text (or NULL) per column.
using RegistryRowValues = std::vector<std::optional<std::string>>;

struct OutboxEntry {
    qint64 sequence = 0;
    QString uuid;
    RegistryRowValues values;
};

// Rows this desk registered while the shared registry could not be reached, kept in the desk's own
// SQLite file (table `recordings_outbox`) until they have been sent, in the order they came.
class RecordingOutbox final {
public:
    explicit RecordingOutbox(std::shared_ptr<AppDatabase> database);

    // Fails when the uuid is already waiting.
    [[nodiscard]] QCoro::Task<> append(QString uuid, RegistryRowValues values, QString queuedAt);
    // The oldest `limit` entries, oldest first.
    [[nodiscard]] QCoro::Task<std::vector<OutboxEntry>> oldest(int limit);
    // Drops the entries up to and including `sequence`; returns how many are left.
    [[nodiscard]] QCoro::Task<int> removeThrough(qint64 sequence);
    [[nodiscard]] QCoro::Task<int> count();

private:
    std::shared_ptr<AppDatabase> m_database;
};

} // namespace corvanta
