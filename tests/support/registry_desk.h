#pragma once

#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "features/library/data/postgres_recording_repository.h"
#include "features/library/data/recording_outbox.h"
#include "features/library/data/recordings_schema.h"
#include "features/library/domain/recording_registry_events.h"
#include "support/postgres_server.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <chrono>
#include <memory>

namespace corvanta::test {

// The test server a test class shares, and a fresh database on it for each test.
struct RegistryServer {
    std::unique_ptr<PostgresServer> server;
    QString database;

    explicit RegistryServer(QString prefix) : m_prefix(std::move(prefix)) {}

    // Starts the server, again after a test stopped it; an error text, empty on success.
    [[nodiscard]] QString start() {
        if (!server) server = std::make_unique<PostgresServer>();
        return server->isRunning() ? QString() : server->start();
    }
    // A new, empty database that the following connections use.
    void freshDatabase() {
        database = m_prefix + QString::number(++m_databases);
        server->createDatabase(database);
    }
    [[nodiscard]] RegistryConnectionSettings settings() const {
        return {.databaseUrl = server->url(database), .passwordFile = server->passwordFile()};
    }

private:
    QString m_prefix;
    int m_databases = 0;
};

// One station on the shared registry, without screens: its own SQLite file (the outbox) and its
// repository, not yet started. Stops listening when it goes.
struct RegistryDesk {
    TempProfile profile;
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>(AppLogger::Options{false});
    std::shared_ptr<AppDatabase> local;
    std::shared_ptr<RecordingRegistryEvents> events = std::make_shared<RecordingRegistryEvents>(true);
    std::shared_ptr<PostgresRecordingRepository> repository;

    RegistryDesk(const QString& name, RegistryConnectionSettings connection, std::shared_ptr<SecretStore> secrets = {},
                 std::chrono::milliseconds retry = std::chrono::milliseconds(200)) {
        local = std::make_shared<AppDatabase>(logger, profile.folders().applicationSupport, recordingsDatabaseSchema());
        runTask(local->initialize());
        repository = std::make_shared<PostgresRecordingRepository>(PostgresRecordingRepository::Options{
            .connection = std::move(connection),
            .secrets = std::move(secrets),
            .localDatabase = local,
            .events = events,
            .logger = logger,
            .stationName = [name] { return name; },
            .retryInterval = retry,
        });
    }
    ~RegistryDesk() { runTask(repository->stop()); }
    RegistryDesk(const RegistryDesk&) = delete;
    RegistryDesk& operator=(const RegistryDesk&) = delete;

    int outboxCount() { return runTask(RecordingOutbox(local).count()); }
};

} // namespace corvanta::test
