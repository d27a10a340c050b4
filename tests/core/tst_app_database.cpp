/*
 * Checks how AppDatabase creates, opens and upgrades the recordings SQLite file, reading the file
 * back with SQLiteCpp connections of its own instead of through the class. Each test builds a
 * Fixture with a temporary profile and a logger that captures entries, so log counts show whether
 * a step ran. initialize must run before instance or run can be used. The tests cover schema
 * version 7, the exact column order and defaults, the three indexes, write-ahead logging, an
 * upgrade from version 1 that keeps rows, a newer file left as it is, and a non-database file left
 * untouched.
 */
#include "features/library/data/recordings_schema.h"
#include "core/database/app_database.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>

using namespace corvanta;

namespace {

// The columns in the order a fresh file declares them. Position matters, because tests index into
// it: 24 is sync_status, 35 is weight_value and 40 is compression_status.
const QStringList kColumns = {
    "id", "uuid", "tracking_number", "order_number", "order_source", "file_name", "local_path", "started_at",
    "finished_at", "duration_seconds", "resolution_width", "resolution_height", "fps", "video_codec", "audio_codec",
    "audio_enabled", "camera_id", "camera_name", "microphone_id", "microphone_name", "file_size", "sha256",
    "recording_status", "is_returned", "sync_status", "sync_progress", "sync_error", "drive_file_id", "drive_url",
    "share_url", "uploaded_at", "google_account_email", "created_at", "updated_at", "deleted_at", "weight_value",
    "weight_unit", "weight_measured_at", "compressed_path", "compressed_size", "compression_status", "compressed_at"};

struct ColumnInfo {
    QString name;
    QString type;
    bool notNull;
    QString defaultValue;
};

std::vector<ColumnInfo> columnsOf(const QString& path) {
    // A separate read-only connection, so the check does not depend on AppDatabase.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "PRAGMA table_info(recordings)");
    std::vector<ColumnInfo> columns;
    // table_info returns the columns in declaration order, which names() keeps for comparison with
    // kColumns.
    while (q.executeStep()) {
        columns.push_back({QString::fromStdString(q.getColumn("name").getString()),
                           QString::fromStdString(q.getColumn("type").getString()), q.getColumn("notnull").getInt() == 1,
                           QString::fromStdString(q.getColumn("dflt_value").getString())});
    }
    return columns;
}

QStringList names(const std::vector<ColumnInfo>& columns) {
    QStringList out;
    for (const auto& c : columns) out << c.name;
    return out;
}

// The schema version number that initialize writes; it is 7 for the current schema.
int userVersion(const QString& path) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet("PRAGMA user_version").getInt();
}

struct Fixture {
    test::TempProfile profile;
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>(AppLogger::Options{false});
    // Capturing starts at construction, so every log line the test causes can be counted.
    Fixture() { logger->captureEntries(); }
    // Each call builds a new AppDatabase on the same profile folder, so a test can reopen an
    // existing file.
    std::unique_ptr<AppDatabase> make() {
        return std::make_unique<AppDatabase>(logger, profile.folders().applicationSupport, recordingsDatabaseSchema());
    }
    QString dbPath() const { return profile.folders().applicationSupport + "/velmora/database/velmora.db"; }
    // Counts captured messages that contain the fragment: 1 shows a step ran once, 0 that it never
    // ran.
    int count(const QString& fragment) const {
        int n = 0;
        for (const auto& e : logger->capturedEntries()) n += e.message.contains(fragment) ? 1 : 0;
        return n;
    }
};

// Fills only uuid and the NOT NULL columns that have no default, so the insert works on both the
// old table and the current one.
void insertRow(SQLite::Database& db, const char* uuid) {
    SQLite::Statement insert(db, "INSERT INTO recordings (uuid, tracking_number, recording_status, created_at, "
                                 "updated_at) VALUES (?, 'TH1', 'completed', '2026-01-01T10:00:00.000', "
                                 "'2026-01-01T10:00:00.000')");
    insert.bind(1, uuid);
    insert.exec();
}

// Index name → whether it is unique.
QMap<QString, bool> indexesOf(const QString& path) {
    // Compared whole against kIndexes, so any extra or missing index fails the test.
    SQLite::Database check(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement index(check, "PRAGMA index_list(recordings)");
    QMap<QString, bool> out;
    while (index.executeStep())
        out.insert(QString::fromStdString(index.getColumn("name").getString()), index.getColumn("unique").getInt() == 1);
    return out;
}

// Only the uuid index is unique.
const QMap<QString, bool> kIndexes{{QStringLiteral("recordings_uuid_index"), true},
                                   {QStringLiteral("recordings_finished_at_index"), false},
                                   {QStringLiteral("recordings_tracking_number_index"), false}};

} // namespace

class TestAppDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newFileIsCreatedAtTheCurrentVersion() {
        Fixture f;
        auto db = f.make();
        // Before initialize, instance throws StateError.
        QVERIFY_THROWS_EXCEPTION(StateError, (void)db->instance());
        test::runTask(db->initialize());
        QCOMPARE(db->databasePath(), f.dbPath());
        QCOMPARE(userVersion(f.dbPath()), 7);
        const auto columns = columnsOf(f.dbPath());
        QCOMPARE(names(columns), kColumns);
        // sync_status is NOT NULL with the quoted default 'localOnly', compression_status defaults
        // to 'none', and weight_value is REAL.
        QCOMPARE(columns[24].name, QStringLiteral("sync_status"));
        QVERIFY(columns[24].notNull);
        QCOMPARE(columns[24].defaultValue, QStringLiteral("'localOnly'"));
        QCOMPARE(columns[40].defaultValue, QStringLiteral("'none'"));
        QCOMPARE(columns[35].type, QStringLiteral("REAL"));

        QCOMPARE(indexesOf(f.dbPath()), kIndexes);
        SQLite::Database check(f.dbPath().toStdString(), SQLite::OPEN_READONLY);
        QVERIFY(check.tableExists("app_settings"));
        // Commits go through a write-ahead log that stays with the file.
        QCOMPARE(QString::fromStdString(check.execAndGet("PRAGMA journal_mode").getString()), QStringLiteral("wal"));

        // A new file logs exactly one open and no upgrade.
        QCOMPARE(f.count("SQLite initialized at " + f.dbPath()), 1);
        QCOMPARE(f.count("Database upgrade requested"), 0);
    }

    // A second initialize on the same object does not reopen the file. A new object on the
    // existing file finds version 7 and runs no upgrade step.
    void initializingTwiceOpensOnceAndReopeningRunsNoStep() {
        Fixture f;
        auto db = f.make();
        test::runTask(db->initialize());
        test::runTask(db->initialize());
        QCOMPARE(f.count("SQLite initialized at"), 1);
        auto again = f.make();
        test::runTask(again->initialize());
        QCOMPARE(f.count("Database upgrade requested"), 0);
        QCOMPARE(names(columnsOf(f.dbPath())), kColumns);
    }

    void duplicateUuidIsRefused() {
        Fixture f;
        auto db = f.make();
        test::runTask(db->initialize());
        // run hands the open connection to the lambda. A second row with the same uuid breaks the
        // unique index, and the SQLite::Exception reaches the caller.
        test::runTask(db->run([](SQLite::Database& c) { insertRow(c, "u-1"); }));
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception,
                                 test::runTask(db->run([](SQLite::Database& c) { insertRow(c, "u-1"); })));
    }

    void versionOneFileUpgradesKeepingRows() {
        Fixture f;
        QVERIFY(QDir().mkpath(QFileInfo(f.dbPath()).absolutePath()));
        {
            // A first-version table that already gained two of the later columns by hand.
            SQLite::Database old(f.dbPath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // The old table lacks is_returned, sync_progress, the upload columns, weight_unit,
            // weight_measured_at and the four compression columns. Its uuid is not unique, and
            // sync_error sits last.
            old.exec("CREATE TABLE recordings (id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL, "
                     "tracking_number TEXT NOT NULL, order_number TEXT, order_source TEXT, file_name TEXT, "
                     "local_path TEXT, started_at TEXT, finished_at TEXT, duration_seconds INTEGER, "
                     "resolution_width INTEGER, resolution_height INTEGER, fps INTEGER, video_codec TEXT, "
                     "audio_codec TEXT, audio_enabled INTEGER NOT NULL DEFAULT 0, camera_id TEXT, camera_name TEXT, "
                     "microphone_id TEXT, microphone_name TEXT, file_size INTEGER, sha256 TEXT, "
                     "recording_status TEXT NOT NULL, sync_status TEXT NOT NULL DEFAULT 'localOnly', "
                     "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted_at TEXT, weight_value REAL, "
                     "sync_error TEXT)");
            insertRow(old, "kept");
            // Marks the file as version 1, so initialize runs every step up to 7.
            old.exec("PRAGMA user_version = 1");
        }
        auto db = f.make();
        test::runTask(db->initialize());
        QCOMPARE(userVersion(f.dbPath()), 7);
        QCOMPARE(f.count("Database upgrade requested from version 1 to 7"), 1);
        // sync_error is out of place in the old table, so the order cannot match kColumns; only
        // the count and membership are checked.
        auto present = names(columnsOf(f.dbPath()));
        QCOMPARE(present.size(), kColumns.size());
        for (const auto& column : kColumns) QVERIFY2(present.contains(column), qPrintable(column));
        const auto kept = test::runTask(db->run([](SQLite::Database& c) {
            SQLite::Statement q(c, "SELECT uuid, is_returned, compression_status FROM recordings");
            QStringList rows;
            while (q.executeStep())
                rows << QString::fromStdString(q.getColumn(0).getString() + "/" +
                                               std::to_string(q.getColumn(1).getInt()) + "/" +
                                               q.getColumn(2).getString());
            return rows;
        }));
        // The kept row takes the new columns' defaults: is_returned 0 and compression_status
        // 'none'.
        QCOMPARE(kept, QStringList{"kept/0/none"});
        QCOMPARE(indexesOf(f.dbPath()), kIndexes);
        // The unique index came with the upgrade.
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception,
                                 test::runTask(db->run([](SQLite::Database& c) { insertRow(c, "kept"); })));
    }

    void newerFileOpensUnchanged() {
        Fixture f;
        {
            auto db = f.make();
            test::runTask(db->initialize());
        }
        {
            SQLite::Database raw(f.dbPath().toStdString(), SQLite::OPEN_READWRITE);
            raw.exec("DROP INDEX recordings_finished_at_index");
            // Version 9 is newer than the 7 this code knows.
            raw.exec("PRAGMA user_version = 9");
        }
        auto db = f.make();
        test::runTask(db->initialize());
        // The version stays 9 and the dropped index is not recreated: no step runs on a newer
        // file, only a warning, and the database still opens.
        QCOMPARE(userVersion(f.dbPath()), 9);
        QVERIFY(!indexesOf(f.dbPath()).contains(QStringLiteral("recordings_finished_at_index")));
        QVERIFY(f.logger->hasCaptured(LogLevel::warning, "Database version 9 is newer"));
        QVERIFY(db->isOpen());
    }

    void fileThatIsNotADatabaseFailsAndIsLeftAlone() {
        Fixture f;
        QVERIFY(QDir().mkpath(QFileInfo(f.dbPath()).absolutePath()));
        QFile file(f.dbPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray text = QByteArray("these are the operator's notes, not a database\n").repeated(100);
        file.write(text);
        file.close();
        auto db = f.make();
        try {
            test::runTask(db->initialize());
            QFAIL("opening a text file as the database must fail");
        } catch (const SQLite::Exception& e) {
            // SQLite rejects the header, and the error surfaces from initialize unchanged.
            QVERIFY2(QString::fromUtf8(e.what()).contains("not a database"), e.what());
        }
        // After the failed open the object is not open, the file's bytes are unchanged, and run
        // throws StateError as it does before initialize.
        QVERIFY(!db->isOpen());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), text);
        QVERIFY_THROWS_EXCEPTION(StateError, test::runTask(db->run([](SQLite::Database&) { return 0; })));
    }
};

QTEST_GUILESS_MAIN(TestAppDatabase)
#include "tst_app_database.moc"
