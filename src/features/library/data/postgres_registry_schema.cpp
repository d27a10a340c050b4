/*
 * Creates or upgrades the registry's tables on a PostgreSQL server, one version step at a time,
 * inside a single transaction that holds an advisory lock. The version stored in
 * corvanta_schema_versions decides which of kSteps still run, and afterwards the version row is
 * upserted to the target. Stations that start together are made to wait on the lock one after
 * another, and the later ones find the version already current.
 */
#include "features/library/data/postgres_registry_schema.h"

#include "core/logging/app_logger.h"

#include <pqxx/pqxx>

#include <array>

namespace corvanta {

namespace {

// "Corvanta" in ASCII: the lock every station takes while it creates or upgrades the tables.
constexpr long long kSchemaLock = 0x436F7276616E7461LL;

// Created in the same transaction on every call, so the version query below always has a table to
// read.
constexpr const char* kVersionTable =
    "CREATE TABLE IF NOT EXISTS corvanta_schema_versions (component text PRIMARY KEY, version integer NOT NULL)";

// Times are the stations' local wall-clock times to the millisecond, as in a desk's own library.
constexpr const char* kStep1 =
    "CREATE TABLE recordings ("
    "id bigserial PRIMARY KEY, "
    "uuid text NOT NULL UNIQUE, "
    "station_name text NOT NULL, "
    "tracking_number text NOT NULL, "
    "order_number text, "
    "order_source text, "
    "file_name text, "
    "local_path text, "
    "started_at timestamp(3), "
    "finished_at timestamp(3), "
    "duration_seconds bigint, "
    "resolution_width integer, "
    "resolution_height integer, "
    "fps integer, "
    "video_codec text, "
    "audio_codec text, "
    "audio_enabled boolean NOT NULL DEFAULT false, "
    "camera_id text, "
    "camera_name text, "
    "microphone_id text, "
    "microphone_name text, "
    "file_size bigint, "
    "sha256 text, "
    "recording_status text NOT NULL, "
    "is_returned boolean NOT NULL DEFAULT false, "
    "sync_status text NOT NULL DEFAULT 'localOnly', "
    "sync_progress double precision, "
    "sync_error text, "
    "drive_file_id text, "
    "drive_url text, "
    "share_url text, "
    "uploaded_at timestamp(3), "
    "google_account_email text, "
    "created_at timestamp(3) NOT NULL, "
    "updated_at timestamp(3) NOT NULL, "
    "deleted_at timestamp(3), "
    "weight_value double precision, "
    "weight_unit text, "
    "weight_measured_at timestamp(3), "
    "compressed_path text, "
    "compressed_size bigint, "
    "compression_status text NOT NULL DEFAULT 'none', "
    "compressed_at timestamp(3)); "
    "CREATE INDEX recordings_finished_at_index ON recordings (finished_at); "
    "CREATE INDEX recordings_station_finished_at_index ON recordings (station_name, finished_at)";

// Other stations learn of new and changed rows without reading the table again.
constexpr const char* kStep2 =
    "CREATE FUNCTION corvanta_recordings_notify() RETURNS trigger LANGUAGE plpgsql AS $$ "
    "BEGIN PERFORM pg_notify('corvanta_recordings', NEW.uuid); RETURN NULL; END $$; "
    "CREATE TRIGGER recordings_notify AFTER INSERT OR UPDATE ON recordings "
    "FOR EACH ROW EXECUTE FUNCTION corvanta_recordings_notify()";

// Every start of a recording asks whether its tracking number already has a clip.
constexpr const char* kStep3 =
    "CREATE INDEX recordings_tracking_number_index ON recordings (tracking_number, finished_at)";

// Step i takes the schema from version i to i+1; e.g. a stored version 1 with a target of 3 runs
// kSteps[1] and kSteps[2].
constexpr std::array<const char*, 3> kSteps{kStep1, kStep2, kStep3};
// Adding a step without raising registrySchemaVersion, or the reverse, fails to compile.
static_assert(kSteps.size() == registrySchemaVersion);

} // namespace

void prepareRegistrySchema(pqxx::connection_base& connection, AppLogger& logger, int targetVersion) {
    pqxx::work transaction(connection, "registry schema");
    // Held until the transaction ends; a second station waits here and then finds the work done.
    transaction.exec_params("SELECT pg_advisory_xact_lock($1)", kSchemaLock);
    transaction.exec(kVersionTable);
    const auto stored = transaction.exec("SELECT version FROM corvanta_schema_versions WHERE component = 'recordings'");
    // No row means a fresh database, version 0, so every step up to the target runs.
    const int version = stored.empty() ? 0 : stored[0][0].as<int>();
    // A newer schema is used as it is; the commit still ends the transaction and frees the lock.
    if (version > targetVersion) {
        logger.warning(QStringLiteral("Registry schema version %1 is newer than this program's version %2; "
                                      "using it unchanged")
                           .arg(version)
                           .arg(targetVersion));
        transaction.commit();
        return;
    }
    // Already current: the commit only ends the transaction and frees the lock for the next
    // station.
    if (version == targetVersion) {
        transaction.commit();
        return;
    }
    if (version > 0)
        logger.warning(QStringLiteral("Registry schema upgrade from version %1 to %2").arg(version).arg(targetVersion));
    // A failing step throws before the commit, so pqxx::work rolls back all of this run's steps
    // and the version row stays as it was.
    for (int step = version; step < targetVersion; ++step) transaction.exec(kSteps[static_cast<std::size_t>(step)]);
    // The upsert inserts the first version row or raises an existing one to targetVersion.
    transaction.exec_params("INSERT INTO corvanta_schema_versions (component, version) VALUES ('recordings', $1) "
                            "ON CONFLICT (component) DO UPDATE SET version = EXCLUDED.version",
                            targetVersion);
    transaction.commit();
}

} // namespace corvanta
