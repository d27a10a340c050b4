// One table of behaviours, run against the desk's own SQLite library and the shared PostgreSQL
// registry: both must give the same results through the repository's operations.
#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "features/library/data/postgres_recording_repository.h"
#include "features/library/data/postgres_registry_schema.h"
#include "features/library/data/recordings_schema.h"
#include "features/library/data/sqlite_recording_repository.h"
#include "features/library/domain/recording_registry_events.h"
#include "support/recording_samples.h"
#include "support/registry_desk.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <pqxx/pqxx>

#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <functional>
#include <map>

using namespace corvanta;

namespace {

using test::at;
using test::full;
using test::sample;

// Keeps the row order, so tests can compare orderings as plain lists of uuids.
QStringList uuidsOf(const std::vector<Recording>& rows) {
    QStringList uuids;
    for (const auto& r : rows) uuids << r.uuid;
    return uuids;
}

// What a behaviour works with: the repository under test, its clock, and the station name its
// rows read back with (none in a desk's own library).
struct Subject {
    // Refers to the repository owned by behaviour(), so a Subject must not outlive that call.
    RecordingRepository& repository;
    // Refers to the same variable the repository's clock lambda returns. Assigning to now moves
    // the clock that stamps compressedAt and uploadedAt.
    QDateTime& now;
    QString station;

    void insert(const Recording& r) { test::runTask(repository.insert(r)); }
    // The default limit is far above what any behaviour inserts, so every visible row comes back.
    std::vector<Recording> recent(int limit = 100000) { return test::runTask(repository.getRecent(limit)); }
    // Throws StateError unless exactly one row is visible, so a behaviour that expects a single
    // row fails loudly.
    Recording one() {
        auto rows = recent();
        if (rows.size() != 1) throw StateError(QStringLiteral("expected one row, got %1").arg(rows.size()));
        return rows.front();
    }
    // Works on a copy and sets stationName to what the engine reads back. That lets one expected
    // value serve both engines: empty for SQLite, the registry's station for PostgreSQL.
    Recording asStored(Recording r) const {
        r.stationName = station;
        return r;
    }
};

using Behaviour = std::function<void(Subject&)>;

// Built once, on first call, as a function-local static. std::map keeps the names sorted, so the
// data rows come out in name order, and each name runs once per engine.
const std::map<QString, Behaviour>& behaviours() {
    static const std::map<QString, Behaviour> table{
        {"every field reads back unchanged",
         [](Subject& s) {
             // full also sets the optional fields, so this checks every column's round trip,
             // including a time with sub-second parts.
             const auto r = full(QStringLiteral("u1"), at(6, 1, 9, 30, 5, 250));
             s.insert(r);
             QCOMPARE(s.recent(), std::vector<Recording>{s.asStored(r)});
         }},
        {"required fields only read back unchanged",
         [](Subject& s) {
             // The counterpart to the full row: optional fields left unset must read back unset,
             // not as empty values.
             const auto r = sample(QStringLiteral("u1"), at(6, 1, 9, 30));
             s.insert(r);
             QCOMPARE(s.recent(), std::vector<Recording>{s.asStored(r)});
         }},
        {"neighbouring rows keep their own texts",
         [](Subject& s) {
             // Repeated, absent, empty and different camera names sit side by side. One row's text
             // must never leak into its neighbour, and null and empty must stay distinct.
             const std::vector<std::optional<QString>> cameras{QStringLiteral("กล้องโต๊ะ 1"), QStringLiteral("กล้องโต๊ะ 1"),
                                                               std::nullopt, QString(""), QStringLiteral("Desk 2")};
             std::vector<Recording> written;
             for (std::size_t i = 0; i < cameras.size(); ++i) {
                 auto r = full(QStringLiteral("u%1").arg(i), at(6, 1, 9, static_cast<int>(i)));
                 r.cameraName = cameras[i];
                 // For example, i = 2 gives 0.30000000000000004, and the row must return exactly
                 // that double for the comparison to hold.
                 r.weightValue = 0.1 * static_cast<double>(i + 1); // no exact binary form
                 s.insert(r);
                 // Each row is later than the one before it, and recent is newest first, so each
                 // one goes to the front of the expected list.
                 written.insert(written.begin(), s.asStored(r));
             }
             QCOMPARE(s.recent(), written);
         }},
        {"a duplicate uuid is refused and one row stays",
         [](Subject& s) {
             const auto r = sample(QStringLiteral("dup"), at(6, 1, 9, 0));
             s.insert(r);
             auto changed = r;
             changed.trackingNumber = QStringLiteral("TH-other");
             // Any std::exception is accepted, so the check holds whatever exception type each
             // engine throws on the key clash.
             QVERIFY_THROWS_EXCEPTION(std::exception, s.insert(changed));
             // The refused insert must not have overwritten the first row's tracking number.
             QCOMPARE(s.recent(), std::vector<Recording>{s.asStored(r)});
         }},
        {"recent is newest first, without deleted rows, limited",
         [](Subject& s) {
             s.insert(sample(QStringLiteral("old"), at(6, 1, 8, 0)));
             s.insert(sample(QStringLiteral("new"), at(6, 3, 8, 0)));
             s.insert(sample(QStringLiteral("mid"), at(6, 2, 8, 0)));
             s.insert(sample(QStringLiteral("trashed"), at(6, 4, 8, 0)));
             s.insert(sample(QStringLiteral("expired"), at(6, 5, 8, 0)));
             // softDelete and markDeleted are two separate ways of hiding a row, and both must
             // drop it from recent.
             test::runTask(s.repository.softDelete(QStringLiteral("trashed"), QStringLiteral("/library/.trash/t.mp4")));
             test::runTask(s.repository.markDeleted(QStringLiteral("expired")));
             QCOMPARE(uuidsOf(s.recent()), QStringList({"new", "mid", "old"}));
             // The limit applies after ordering, so the two newest rows are kept.
             QCOMPARE(uuidsOf(s.recent(2)), QStringList({"new", "mid"}));
         }},
        {"rows by uuid: the named ones not deleted, newest first",
         [](Subject& s) {
             s.insert(sample(QStringLiteral("a"), at(6, 1, 8, 0)));
             s.insert(sample(QStringLiteral("b"), at(6, 3, 8, 0)));
             s.insert(full(QStringLiteral("c"), at(6, 2, 8, 0)));
             s.insert(sample(QStringLiteral("gone"), at(6, 4, 8, 0)));
             test::runTask(s.repository.softDelete(QStringLiteral("gone"), QStringLiteral("/t")));
             // Deleted and unknown uuids are skipped without error. The result follows time order,
             // not the order the uuids were asked in.
             const auto rows = test::runTask(s.repository.getByUuids({"c", "gone", "missing", "a"}));
             QCOMPARE(uuidsOf(rows), QStringList({"c", "a"}));
             // The first row is also compared field by field, so the full row survives this query
             // too.
             QCOMPARE(rows.front(), s.asStored(full(QStringLiteral("c"), at(6, 2, 8, 0))));
             // An empty uuid list gives an empty result without failing.
             QVERIFY(test::runTask(s.repository.getByUuids({})).empty());
         }},
        {"expired rows include the cutoff itself, oldest first",
         [](Subject& s) {
             const auto cutoff = at(5, 31, 3, 0);
             s.insert(sample(QStringLiteral("exact"), cutoff));
             s.insert(sample(QStringLiteral("later"), cutoff.addMSecs(1)));
             s.insert(sample(QStringLiteral("older"), at(5, 1, 3, 0)));
             s.insert(sample(QStringLiteral("trashed"), at(5, 2, 3, 0)));
             s.insert(sample(QStringLiteral("deleted"), at(5, 3, 3, 0)));
             test::runTask(s.repository.softDelete(QStringLiteral("trashed"), QStringLiteral("/t")));
             test::runTask(s.repository.markDeleted(QStringLiteral("deleted")));
             const auto expired = test::runTask(s.repository.getExpiredBefore(cutoff));
             // "exact" sits on the cutoff and is included, while "later", one millisecond past it,
             // is left out. Oldest first puts "older" ahead, and trashed and deleted rows never
             // appear.
             QCOMPARE(uuidsOf(expired), QStringList({"older", "exact"}));
             QCOMPARE(expired.back(), s.asStored(sample(QStringLiteral("exact"), cutoff)));
         }},
        {"unknown uuids change nothing and do not fail",
         [](Subject& s) {
             const auto r = full(QStringLiteral("kept"), at(6, 1, 8, 0));
             s.insert(r);
             test::runTask(s.repository.markDeleted(QStringLiteral("missing")));
             test::runTask(s.repository.softDelete(QStringLiteral("missing"), QStringLiteral("/x")));
             // Neither this update nor the failure mark may throw on a uuid that matches no row.
             test::runTask(s.repository.updateCompression(CompressionStatus::failed, QStringLiteral("missing")));
             test::runTask(s.repository.markUploadFailed(QStringLiteral("missing"), QStringLiteral("e")));
             QCOMPARE(s.recent(), std::vector<Recording>{s.asStored(r)});
         }},
        {"compression states set and clear the copy",
         [](Subject& s) {
             s.insert(full(QStringLiteral("c"), at(6, 1, 8, 0)));
             // Moving the shared clock before the compressed update lets compressedAt be checked
             // against a known time.
             s.now = at(7, 2, 8, 0, 0, 5);
             test::runTask(s.repository.updateCompression(CompressionStatus::compressing, QStringLiteral("c")));
             auto r = s.one();
             QCOMPARE(r.compressionStatus, CompressionStatus::compressing);
             // Entering compressing leaves the copy's path, size and time empty.
             QVERIFY(!r.compressedPath && !r.compressedSize && !r.compressedAt);
             test::runTask(s.repository.updateCompression(CompressionStatus::compressed, QStringLiteral("c"),
                                                          QStringLiteral("/c/new.mp4"), 777));
             r = s.one();
             QCOMPARE(r.compressedPath, std::optional<QString>(QStringLiteral("/c/new.mp4")));
             QCOMPARE(r.compressedSize, std::optional<qint64>(777));
             QCOMPARE(r.compressedAt, std::optional<QDateTime>(s.now));
             // failed clears the path, size and time that compressed had set.
             test::runTask(s.repository.updateCompression(CompressionStatus::failed, QStringLiteral("c")));
             r = s.one();
             QCOMPARE(r.compressionStatus, CompressionStatus::failed);
             QVERIFY(!r.compressedPath && !r.compressedSize && !r.compressedAt);
         }},
        {"sync status of the listed rows only",
         [](Subject& s) {
             for (const auto* uuid : {"a", "b", "other"}) s.insert(sample(QString::fromLatin1(uuid), at(6, 1, 8, 0)));
             for (const auto* uuid : {"a", "b", "other"}) {
                 // Progress followed by a failure leaves each row failed, with progress 0.5 and
                 // the error "timeout".
                 test::runTask(s.repository.updateUploadProgress(QString::fromLatin1(uuid), 0.5));
                 test::runTask(s.repository.markUploadFailed(QString::fromLatin1(uuid), QStringLiteral("timeout")));
             }
             // An empty list must change nothing. "other" still being failed below proves that no
             // row was set to pending.
             test::runTask(s.repository.updateSyncStatus({}, SyncStatus::pending));
             // localOnly clears the error but keeps the progress. "other" is not listed and keeps
             // its failure.
             test::runTask(s.repository.updateSyncStatus({"a", "b"}, SyncStatus::localOnly));
             for (const auto& r : s.recent()) {
                 const bool listed = r.uuid != QLatin1String("other");
                 QCOMPARE(r.syncStatus, listed ? SyncStatus::localOnly : SyncStatus::failed);
                 QCOMPARE(r.syncProgress, std::optional<double>(0.5));
                 QCOMPARE(r.syncError, listed ? std::nullopt : std::optional<QString>(QStringLiteral("timeout")));
             }
             // Going back to pending resets the listed rows' progress to 0.0.
             test::runTask(s.repository.updateSyncStatus({"a", "b"}, SyncStatus::pending));
             for (const auto& r : s.recent()) {
                 if (r.uuid == QLatin1String("other")) continue;
                 QCOMPARE(r.syncStatus, SyncStatus::pending);
                 QCOMPARE(r.syncProgress, std::optional<double>(0.0));
             }
         }},
        {"upload progress is kept between zero and one",
         [](Subject& s) {
             s.insert(sample(QStringLiteral("p"), at(6, 1, 8, 0)));
             // Values are clamped to [0, 1]: 1.7 is stored as 1.0, -0.2 as 0.0, 0.4 unchanged, and
             // NaN as 0.0.
             const std::vector<std::pair<double, double>> cases{{1.7, 1.0}, {-0.2, 0.0}, {0.4, 0.4}, {std::nan(""), 0.0}};
             for (const auto& [given, stored] : cases) {
                 // Failing the row first in each round shows that a progress update also sets
                 // uploading and clears the error.
                 test::runTask(s.repository.markUploadFailed(QStringLiteral("p"), QStringLiteral("boom")));
                 test::runTask(s.repository.updateUploadProgress(QStringLiteral("p"), given));
                 const auto r = s.one();
                 QCOMPARE(r.syncStatus, SyncStatus::uploading);
                 QCOMPARE(r.syncProgress, std::optional<double>(stored));
                 QCOMPARE(r.syncError, std::nullopt);
             }
         }},
        {"upload, failure, upload and remote deletion",
         [](Subject& s) {
             s.insert(sample(QStringLiteral("s"), at(6, 1, 8, 0)));
             test::runTask(s.repository.updateUploadProgress(QStringLiteral("s"), 0.3));
             test::runTask(s.repository.markUploadFailed(QStringLiteral("s"), QStringLiteral("เครือข่ายขัดข้อง")));
             auto r = s.one();
             QCOMPARE(r.syncStatus, SyncStatus::failed);
             QCOMPARE(r.syncError, std::optional<QString>(QStringLiteral("เครือข่ายขัดข้อง")));
             // A failure keeps the last progress reached, 0.3.
             QCOMPARE(r.syncProgress, std::optional<double>(0.3));
             // The clock moves so uploadedAt can be checked against a known time, milliseconds
             // included.
             s.now = at(7, 4, 9, 0, 0, 999);
             test::runTask(s.repository.markUploaded(QStringLiteral("s"), "file-1", "https://drive/1", "https://share/1",
                                                     "clerk@example.com"));
             r = s.one();
             QCOMPARE(r.syncStatus, SyncStatus::uploaded);
             // markUploaded sets progress to 1.0 and stores the file id, links and account.
             QCOMPARE(r.syncProgress, std::optional<double>(1.0));
             QCOMPARE(r.driveFileId, std::optional<QString>("file-1"));
             QCOMPARE(r.shareUrl, std::optional<QString>("https://share/1"));
             QCOMPARE(r.googleAccountEmail, std::optional<QString>("clerk@example.com"));
             QCOMPARE(r.uploadedAt, std::optional<QDateTime>(s.now));
             // markRemoteDeleted returns the row to localOnly and clears every upload field.
             test::runTask(s.repository.markRemoteDeleted(QStringLiteral("s")));
             r = s.one();
             QCOMPARE(r.syncStatus, SyncStatus::localOnly);
             QVERIFY(!r.syncProgress && !r.syncError && !r.driveFileId && !r.driveUrl && !r.shareUrl && !r.uploadedAt &&
                     !r.googleAccountEmail);
         }},
        {"rows at one compression status, oldest first, without deleted rows",
         [](Subject& s) {
             // Rows go in out of time order, so the query's own sorting is what gets tested.
             s.insert(sample(QStringLiteral("new"), at(6, 3, 8, 0)));
             s.insert(sample(QStringLiteral("old"), at(6, 1, 8, 0)));
             s.insert(sample(QStringLiteral("done"), at(6, 2, 8, 0)));
             s.insert(sample(QStringLiteral("trashed"), at(6, 2, 9, 0)));
             // "done" is never updated, so it stays at the initial none status.
             for (const auto* uuid : {"new", "old", "trashed"})
                 test::runTask(s.repository.updateCompression(CompressionStatus::compressing, QString::fromLatin1(uuid)));
             test::runTask(s.repository.softDelete(QStringLiteral("trashed"), QStringLiteral("/t")));
             const auto rows = test::runTask(s.repository.getByCompressionStatus(CompressionStatus::compressing));
             QCOMPARE(uuidsOf(rows), QStringList({"old", "new"}));
             // Fresh rows start at none, and "done" is the only row left there.
             QCOMPARE(uuidsOf(test::runTask(s.repository.getByCompressionStatus(CompressionStatus::none))),
                      QStringList({"done"}));
         }},
        {"the latest clip of a tracking number: newest not deleted, that code only",
         [](Subject& s) {
             // Builds a full row with a chosen tracking number, so the expected value below can be
             // rebuilt the same way.
             const auto parcel = [](const char* uuid, const char* tracking, const QDateTime& finishedAt) {
                 auto r = full(QString::fromLatin1(uuid), finishedAt);
                 r.trackingNumber = QString::fromLatin1(tracking);
                 return r;
             };
             s.insert(parcel("first", "TH777", at(6, 1, 8, 0)));
             s.insert(parcel("repack", "TH777", at(6, 3, 8, 0)));
             s.insert(parcel("trashed", "TH777", at(6, 5, 8, 0)));
             // "TH7770" only extends the code being searched for and must not match; lookup is by
             // exact code.
             s.insert(parcel("neighbour", "TH7770", at(6, 6, 8, 0)));
             s.insert(parcel("other", "TH778", at(6, 7, 8, 0)));
             test::runTask(s.repository.softDelete(QStringLiteral("trashed"), QStringLiteral("/t")));
             const auto latest = [&s](const char* tracking) {
                 return test::runTask(s.repository.getLatestByTrackingNumber(QString::fromLatin1(tracking)));
             };
             // "trashed" is newest but hidden, so "repack" wins over the older "first".
             QCOMPARE(latest("TH777"), std::optional<Recording>(s.asStored(parcel("repack", "TH777", at(6, 3, 8, 0)))));
             // A prefix of a stored code matches nothing.
             QCOMPARE(latest("TH77"), std::nullopt);
             QCOMPARE(latest("th777"), std::nullopt); // codes are stored as scanned, in capitals
             // Hiding the latest clip exposes the earlier one of the same code.
             test::runTask(s.repository.markDeleted(QStringLiteral("repack")));
             QCOMPARE(latest("TH777").value().uuid, QStringLiteral("first"));
         }},
        {"a moved clip keeps its new path while hidden",
         [](Subject& s) {
             s.insert(sample(QStringLiteral("a"), at(6, 1, 8, 0)));
             test::runTask(s.repository.softDelete(QStringLiteral("a"), QStringLiteral("/library/.trash/a.mp4")));
             QVERIFY(s.recent().empty());
             // The soft-deleted row lies well before this cutoff, yet it is left out of expired
             // just as it is left out of recent.
             const auto expired = test::runTask(s.repository.getExpiredBefore(at(12, 31, 0, 0)));
             QVERIFY(expired.empty());
         }},
    };
    return table;
}

} // namespace

class TestRecordingRepositoryEngines : public QObject {
    Q_OBJECT

    test::RegistryServer m_registry{QStringLiteral("behaviour_")};

private Q_SLOTS:
    void initTestCase() {
        // Redirects Qt's standard locations to test folders, so nothing these tests write lands in
        // the user's own profile.
        QStandardPaths::setTestModeEnabled(true);
        const auto error = m_registry.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Fails the whole class unless the server's version text contains " 15.", and prints the
        // version it did find.
        QVERIFY2(m_registry.server->version().contains(QLatin1String(" 15.")), qPrintable(m_registry.server->version()));
    }

    // Releases the server once every test has run.
    void cleanupTestCase() { m_registry.server.reset(); }

    // Crosses each behaviour name with both engines, and titles each row "engine: name".
    void behaviour_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("name");
        for (const auto& [name, fn] : behaviours()) {
            for (const auto* engine : {"sqlite", "postgres"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(engine), name)))
                    << QString::fromLatin1(engine) << name;
            }
        }
    }

    // Asked at every start of a recording, so it must stay one index lookup however large the
    // library grows: the plans of both engines, on a table with many codes.
    void trackingNumberLookupUsesItsIndex_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgres") << "postgres";
    }
    void trackingNumberLookupUsesItsIndex() {
        QFETCH(QString, engine);
        QString plan;
        if (engine == QLatin1String("sqlite")) {
            test::TempProfile profile;
            auto database = std::make_shared<AppDatabase>(std::make_shared<AppLogger>(AppLogger::Options{false}),
                                                          profile.folders().applicationSupport,
                                                          recordingsDatabaseSchema());
            test::runTask(database->initialize());
            // In EXPLAIN QUERY PLAN output, column 3 holds each step's text, and the steps are
            // joined with newlines.
            plan = test::runTask(database->run([](SQLite::Database& db) {
                SQLite::Statement explain(db, std::string("EXPLAIN QUERY PLAN SELECT uuid FROM recordings ") +
                                                  kLatestByTrackingCondition);
                QStringList steps;
                while (explain.executeStep()) steps << QString::fromStdString(explain.getColumn(3).getString());
                return steps.join(u'\n');
            }));
            QVERIFY2(plan.contains(QStringLiteral("USING INDEX recordings_tracking_number_index")), qPrintable(plan));
            // A temporary B-tree would mean the order comes from a separate sort instead of the
            // index.
            QVERIFY2(!plan.contains(QStringLiteral("TEMP B-TREE")), qPrintable(plan)); // no sort
        } else {
            m_registry.freshDatabase();
            auto logger = std::make_shared<AppLogger>(AppLogger::Options{false});
            pqxx::connection c(m_registry.server->connectionUri(m_registry.database));
            prepareRegistrySchema(c, *logger);
            pqxx::work t(c);
            // 20000 rows with distinct codes, then ANALYZE to refresh the statistics, so the
            // planner weighs an index scan against a sequential one on realistic numbers.
            t.exec("INSERT INTO recordings (uuid, station_name, tracking_number, finished_at, recording_status, "
                   "created_at, updated_at) SELECT 'u' || n, 'desk', 'TH' || n, now(), 'completed', now(), now() "
                   "FROM generate_series(1, 20000) AS n");
            t.exec("ANALYZE recordings");
            // exec_params binds "TH777" as the condition's first parameter.
            const auto rows = t.exec_params(std::string("EXPLAIN SELECT uuid FROM recordings ") +
                                                kRegistryLatestByTrackingCondition,
                                            "TH777");
            QStringList steps;
            for (const auto& row : rows) steps << QString::fromStdString(row[0].as<std::string>());
            plan = steps.join(u'\n');
            QVERIFY2(plan.contains(QStringLiteral("recordings_tracking_number_index")), qPrintable(plan));
            // A sequential scan would grow with the size of the library.
            QVERIFY2(!plan.contains(QStringLiteral("Seq Scan")), qPrintable(plan));
        }
    }

    void behaviour() {
        QFETCH(QString, engine);
        QFETCH(QString, name);
        // Each row gets its own temporary profile and local SQLite database. The PostgreSQL
        // repository also receives that database as localDatabase.
        test::TempProfile profile;
        auto logger = std::make_shared<AppLogger>(AppLogger::Options{false});
        auto local = std::make_shared<AppDatabase>(logger, profile.folders().applicationSupport, recordingsDatabaseSchema());
        test::runTask(local->initialize());
        QDateTime now = at(6, 30, 10, 0, 0, 123);
        // Captures now by reference, and Subject refers to the same variable, so a behaviour moves
        // this clock by assigning to s.now.
        const auto clock = [&now] { return now; };
        std::shared_ptr<RecordingRepository> repository;
        std::shared_ptr<PostgresRecordingRepository> registry;
        QString station;
        if (engine == QLatin1String("sqlite")) {
            repository = std::make_shared<SqliteRecordingRepository>(local, clock);
        } else {
            m_registry.freshDatabase();
            // The registry stamps rows with this name, and Subject gets the same value so it can
            // build the expected rows.
            station = QStringLiteral("แพ็ก-01");
            registry = std::make_shared<PostgresRecordingRepository>(PostgresRecordingRepository::Options{
                .connection = m_registry.settings(),
                .localDatabase = local,
                .events = std::make_shared<RecordingRegistryEvents>(true),
                .logger = logger,
                .stationName = [station] { return station; },
                .now = clock,
            });
            // The registry must be started before the behaviour uses it, and it is stopped at the
            // end.
            test::runTask(registry->start());
            repository = registry;
        }
        Subject subject{*repository, now, station};
        // The name always comes from the same table, so at() finds it.
        behaviours().at(name)(subject);
        if (registry) {
            // Every row went straight to the server: nothing was left waiting.
            QVERIFY(registry->isOnline());
            test::runTask(registry->stop());
        }
    }
};

QTEST_GUILESS_MAIN(TestRecordingRepositoryEngines)
#include "tst_recording_repository_engines.moc"
