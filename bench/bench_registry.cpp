// The shared recordings registry on PostgreSQL against the desk's own SQLite library.
#include "bench.h"

#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "features/library/data/postgres_recording_repository.h"
#include "features/library/data/recordings_schema.h"
#include "features/library/data/sqlite_recording_repository.h"
#include "features/library/domain/recording_registry_events.h"
#include "support/postgres_server.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <SQLiteCpp/Database.h>
#include <pqxx/pqxx>

#include <QElapsedTimer>
#include <QStandardPaths>

#include <algorithm>

using namespace corvanta;

namespace {

// Sorts its own copy and returns the element at index size / 2, so an even count gives the upper
// of the two middle values; for example, 60 timings give the 31st smallest. It needs at least one
// value, and each caller here passes 60 or 5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Converts the elapsed nanoseconds to fractional milliseconds, so 1,500,000 ns becomes 1.5 ms and
// sub-millisecond inserts are not rounded to zero.
double msSince(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// A registered clip with every field a station fills.
Recording registeredClip(int i) {
    // Every field comes from i, so each call gives a distinct row. For i = 7 the uuid is bench-7,
    // the tracking number is TH followed by 7 padded to ten digits, finishedAt is 7 minutes after
    // the base time, and startedAt is 45 s before that, matching durationSeconds.
    Recording r;
    r.uuid = QStringLiteral("bench-%1").arg(i);
    r.trackingNumber = QStringLiteral("TH%1").arg(i, 10, 10, QLatin1Char('0'));
    r.orderNumber = QStringLiteral("SO-1");
    r.fileName = r.trackingNumber + QStringLiteral(".mp4");
    r.localPath = QStringLiteral("/shared/library/2025/06/01/") + r.fileName;
    r.finishedAt = QDateTime(QDate(2025, 6, 1), QTime(9, 0), Qt::LocalTime).addSecs(i * 60);
    r.startedAt = r.finishedAt.addSecs(-45);
    r.durationSeconds = 45;
    r.fileSize = 48'000'000;
    r.sha256 = QString(64, u'c');
    r.fps = 30;
    r.audioEnabled = true;
    r.cameraId = QStringLiteral("cam-1");
    r.cameraName = QStringLiteral("กล้องโต๊ะ 1");
    r.resolutionWidth = 1920;
    r.resolutionHeight = 1080;
    r.weightValue = 1.25;
    r.weightUnit = QStringLiteral("kg");
    r.weightMeasuredAt = r.finishedAt;
    return r;
}

// 100k rows with the same texts in both engines, made by the engine itself.
constexpr const char* kSqliteSeed =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
    "INSERT INTO recordings (uuid, tracking_number, order_number, file_name, local_path, started_at, finished_at, "
    "duration_seconds, resolution_width, resolution_height, fps, audio_enabled, camera_id, camera_name, weight_value, "
    "weight_unit, weight_measured_at, file_size, sha256, recording_status, is_returned, sync_status, "
    "compression_status, created_at, updated_at) "
    "SELECT printf('seed-%06d', i), printf('TH%010d', i), 'SO-1', printf('TH%010d.mp4', i), "
    "printf('/shared/library/TH%010d.mp4', i), strftime('%Y-%m-%dT%H:%M:%S.000', '2025-01-01', '+' || (i * 60 - 45) || ' seconds'), "
    "strftime('%Y-%m-%dT%H:%M:%S.000', '2025-01-01', '+' || (i * 60) || ' seconds'), 45, 1920, 1080, 30, 1, 'cam-1', "
    "'กล้องโต๊ะ 1', 1.25, 'kg', strftime('%Y-%m-%dT%H:%M:%S.000', '2025-01-01', '+' || (i * 60) || ' seconds'), "
    "48000000, printf('%064d', i), 'completed', 0, 'localOnly', 'none', '2025-01-01T00:00:00.000', "
    "'2025-01-01T00:00:00.000' FROM n";

// Writes the same zero-padded texts as the SQLite seed with generate_series, plus a station_name
// that the desk table does not have. Booleans are true/false here where SQLite takes 1/0. The
// seed- uuids cannot collide with the bench- uuids used by the timed inserts.
constexpr const char* kPostgresSeed =
    "INSERT INTO recordings (uuid, station_name, tracking_number, order_number, file_name, local_path, started_at, "
    "finished_at, duration_seconds, resolution_width, resolution_height, fps, audio_enabled, camera_id, camera_name, "
    "weight_value, weight_unit, weight_measured_at, file_size, sha256, recording_status, is_returned, sync_status, "
    "compression_status, created_at, updated_at) "
    "SELECT format('seed-%s', lpad(i::text, 6, '0')), 'Packing-01', format('TH%s', lpad(i::text, 10, '0')), 'SO-1', "
    "format('TH%s.mp4', lpad(i::text, 10, '0')), format('/shared/library/TH%s.mp4', lpad(i::text, 10, '0')), "
    "timestamp '2025-01-01' + (i * 60 - 45) * interval '1 second', timestamp '2025-01-01' + i * interval '1 minute', "
    "45, 1920, 1080, 30, true, 'cam-1', 'กล้องโต๊ะ 1', 1.25, 'kg', timestamp '2025-01-01' + i * interval '1 minute', "
    "48000000, lpad(i::text, 64, '0'), 'completed', false, 'localOnly', 'none', timestamp '2025-01-01', "
    "timestamp '2025-01-01' FROM generate_series(1, 100000) AS i";

} // namespace

// Runs three measurements in order: single inserts against a live server, a 100k-row listing
// compared with SQLite, then draining an outbox filled while the server is down. Each step relies
// on the state the one before it leaves.
CORVANTA_BENCH(registry) {
    // Test mode points QStandardPaths at test locations, so the run does not touch the user's real
    // folders.
    QStandardPaths::setTestModeEnabled(true);
    // A server that flushes every commit, as a real one does.
    test::PostgresServer server(test::PostgresServer::Options{.durable = true});
    // start() reports failure as a non-empty message, and the bench cannot continue without a
    // server.
    if (const auto error = server.start(); !error.isEmpty()) qFatal("%s", qPrintable(error));
    server.createDatabase(QStringLiteral("bench"));
    test::TempProfile profile;
    auto logger = std::make_shared<AppLogger>(AppLogger::Options{false});
    // The desk's SQLite library is initialized before the registry receives it as its local
    // database; the same database is later seeded for the listing comparison.
    auto local = std::make_shared<AppDatabase>(logger, profile.folders().applicationSupport, recordingsDatabaseSchema());
    test::runTask(local->initialize());
    // The events object's backlog() is what the outbox step checks before and after draining.
    auto events = std::make_shared<RecordingRegistryEvents>(true);
    PostgresRecordingRepository registry(PostgresRecordingRepository::Options{
        .connection = {.databaseUrl = server.url(QStringLiteral("bench")), .passwordFile = server.passwordFile()},
        .localDatabase = local,
        .events = events,
        .logger = logger,
        .stationName = [] { return QStringLiteral("Packing-01"); },
        .retryInterval = std::chrono::minutes(10), // the outbox is sent when the bench says so
    });
    // The registry must be started before any insert, listing or outbox call.
    test::runTask(registry.start());
    (void)test::runTask(registry.getRecent(1)); // the tables exist before anything is timed

    // One registered clip, as the recording controller saves it.
    std::vector<double> insertMs;
    // Each insert is awaited before the next one starts, so each timing covers one full write to a
    // server that flushes every commit; the median of the 60 timings is reported.
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer timer;
        timer.start();
        test::runTask(registry.insert(registeredClip(i)));
        insertMs.push_back(msSince(timer));
    }
    bench::report(QStringLiteral("pg_insert_ms"), median(insertMs), QStringLiteral("ms"));

    // The library's full listing from 100k rows, against the desk's SQLite library in this run.
    {
        // Seeds through a separate connection rather than the repository. It first deletes the 60
        // timed rows so the table holds exactly the 100000 seeded ones.
        pqxx::connection admin(server.connectionUri(QStringLiteral("bench")));
        pqxx::work seed(admin);
        seed.exec("DELETE FROM recordings");
        seed.exec(kPostgresSeed);
        seed.commit();
        // VACUUM cannot run inside a transaction block, hence the nontransaction; ANALYZE
        // refreshes planner statistics for the freshly loaded table.
        pqxx::nontransaction(admin).exec("VACUUM ANALYZE recordings");
    }
    // The SQLite seed runs inside the local database's own run() call, on the same database the
    // registry was given.
    test::runTask(local->run([](SQLite::Database& db) { db.exec(kSqliteSeed); }));
    SqliteRecordingRepository desk(local);
    std::vector<double> pgMs, sqliteMs;
    // Both engines are read in each of 5 rounds, one after the other, so each pair is timed under
    // the same conditions. The limit equals the seeded count, so the size check stops the run on a
    // short read.
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        const auto fromServer = test::runTask(registry.getRecent(100000), std::chrono::minutes(2));
        pgMs.push_back(msSince(timer));
        timer.restart();
        const auto fromDesk = test::runTask(desk.getRecent(100000), std::chrono::minutes(2));
        sqliteMs.push_back(msSince(timer));
        if (fromServer.size() != 100000 || fromDesk.size() != 100000)
            qFatal("expected 100000 rows, got %zu and %zu", fromServer.size(), fromDesk.size());
    }
    // The SQLite median is passed as the baseline, so the reported ratio is Postgres time divided
    // by SQLite time.
    bench::report(QStringLiteral("pg_get_recent_100k_ms"), median(pgMs), QStringLiteral("ms"), median(sqliteMs));

    // 1000 rows registered while the server was down, sent once it is back.
    server.stop();
    // With the server stopped every insert has to be queued; starting at 100 gives uuids bench-100
    // to bench-1099, which are distinct from the 60 timed rows.
    for (int i = 0; i < 1000; ++i) test::runTask(registry.insert(registeredClip(100 + i)));
    // Exactly 1000 queued rows proves that no insert reached the server or was dropped.
    if (events->backlog() != 1000) qFatal("expected 1000 queued rows, got %d", events->backlog());
    if (const auto error = server.start(); !error.isEmpty()) qFatal("%s", qPrintable(error));
    QElapsedTimer timer;
    timer.start();
    // The drain is started explicitly and timed on its own, with a 5-minute limit for the 1000
    // rows.
    test::runTask(registry.sendOutbox(), std::chrono::minutes(5));
    const double drainS = msSince(timer) / 1000.0;
    // A non-empty backlog after the drain means some rows were not delivered, so no drain time is
    // reported.
    if (events->backlog() != 0) qFatal("outbox not empty: %d", events->backlog());
    bench::report(QStringLiteral("outbox_drain_1k_s"), drainS, QStringLiteral("s"));
    test::runTask(registry.stop());
}
