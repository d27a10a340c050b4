/*
 * Runs SqliteRecordingRepository against a real SQLite file in a fresh temp profile for each test,
 * with an AppDatabase initialized on the recordings schema. The repository's clock returns m_now,
 * so every written time is known, and tests move m_now to stamp later operations. Raw SQL run
 * through AppDatabase::run reads single columns or corrupts rows directly, checking both what the
 * repository writes and how strictly it reads. The same setup drives IsoLocalTextReader around
 * clock changes and the RecentRecordings controller's loading states.
 */
#include "features/library/data/recordings_schema.h"
#include "core/database/app_database.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "features/library/domain/recent_recordings.h"
#include "features/library/data/sqlite_recording_repository.h"
#include "support/recording_samples.h"
#include "support/library_rows.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <QScopeGuard>
#include <QTest>

using namespace corvanta;

namespace {

using test::at;
using test::full;
using test::sample;

} // namespace

class TestSqliteRecordingRepository : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProfile> m_profile;
    std::shared_ptr<AppDatabase> m_database;
    std::unique_ptr<SqliteRecordingRepository> m_repository;
    // The time the repository's clock reports. Each operation writes this one value into every
    // time column it touches.
    QDateTime m_now;

    // Runs fn through the database's run task and blocks until it returns. This is the one way the
    // tests reach SQLite directly.
    template <class T>
    T sql(std::function<T(SQLite::Database&)> fn) {
        return test::runTask(m_database->run([fn](SQLite::Database& db) { return fn(db); }));
    }

    // One column of one row as text ("NULL" for none), read straight from the table.
    QString column(const QString& uuid, const char* name) {
        // The column name is pasted into the SQL text, and the uuid is bound. A missing row reads
        // "<no row>", which no stored value is expected to equal.
        return sql<QString>([uuid, name = std::string(name)](SQLite::Database& db) {
            SQLite::Statement q(db, "SELECT " + name + " FROM recordings WHERE uuid = ?");
            q.bind(1, uuid.toStdString());
            if (!q.executeStep()) return QStringLiteral("<no row>");
            const auto c = q.getColumn(0);
            return c.isNull() ? QStringLiteral("NULL") : QString::fromStdString(c.getString());
        });
    }

    void insert(const Recording& r) { test::runTask(m_repository->insert(r)); }
    // The large default limit makes the listing effectively unlimited for these tests.
    std::vector<Recording> recent(int limit = 100000) { return test::runTask(m_repository->getRecent(limit)); }
    QStringList uuidsOf(const std::vector<Recording>& rows) {
        QStringList uuids;
        for (const auto& r : rows) uuids << r.uuid;
        return uuids;
    }
    QString nowText() const { return toIsoLocalText(m_now); }

private Q_SLOTS:
    // Each test gets a new profile and database file. The clock starts at a time with 123 ms, so
    // checks also see milliseconds in the stored text.
    void init() {
        m_profile = std::make_unique<test::TempProfile>();
        m_database = std::make_shared<AppDatabase>(std::make_shared<AppLogger>(AppLogger::Options{false}),
                                                   m_profile->folders().applicationSupport, recordingsDatabaseSchema());
        test::runTask(m_database->initialize());
        m_now = at(6, 30, 10, 0, 0, 123);
        m_repository = std::make_unique<SqliteRecordingRepository>(m_database, [this] { return m_now; });
    }

    // Releases the repository before the database it holds, and the database before the profile
    // folder that contains its file.
    void cleanup() {
        m_repository.reset();
        m_database.reset();
        m_profile.reset();
    }

    void insertedRecordingReadsBackUnchanged_data() {
        QTest::addColumn<bool>("everyField");
        QTest::newRow("every field") << true;
        QTest::newRow("only required fields") << false;
    }

    // full sets every optional field; sample only the required ones. Both must compare equal after
    // the round trip.
    void insertedRecordingReadsBackUnchanged() {
        QFETCH(bool, everyField);
        const auto r = everyField ? full(QStringLiteral("u1"), at(6, 1, 9, 30, 5, 250)) : sample(QStringLiteral("u1"), at(6, 1, 9, 30));
        insert(r);
        const auto rows = recent();
        QCOMPARE(rows.size(), 1u);
        QCOMPARE(rows.front(), r);
        // One "now" per operation, written into both time columns; unwritten columns stay empty.
        QCOMPARE(column(r.uuid, "created_at"), nowText());
        QCOMPARE(column(r.uuid, "updated_at"), nowText());
        // Stored times keep three millisecond digits: 5 s 250 ms is written as ":05.250", and a
        // time with no seconds or milliseconds as ":00.000".
        QCOMPARE(column(r.uuid, "finished_at"), everyField ? QStringLiteral("2025-06-01T09:30:05.250")
                                                           : QStringLiteral("2025-06-01T09:30:00.000"));
        QCOMPARE(column(r.uuid, "is_returned"), everyField ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(column(r.uuid, "order_source"), QStringLiteral("NULL"));
        QCOMPARE(column(r.uuid, "deleted_at"), QStringLiteral("NULL"));
        QCOMPARE(column(r.uuid, "sync_progress"), QStringLiteral("NULL"));
    }

    // Neighbouring rows often repeat a camera; each row still reads back as written.
    void longListingReadsEveryRowAsWritten() {
        // Includes repeated neighbours, a missing camera and an empty name. The empty name must
        // read back empty, not as missing, and a repeat must not leak into the next row.
        const std::vector<std::optional<QString>> cameras{QStringLiteral("กล้องโต๊ะ 1"), QStringLiteral("กล้องโต๊ะ 1"),
                                                          QStringLiteral("Desk 2"), std::nullopt, QString(""),
                                                          QStringLiteral("กล้องโต๊ะ 1")};
        std::vector<Recording> written;
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            // The index doubles as the finish minute, so each later row is newer.
            auto r = full(QStringLiteral("u%1").arg(i), at(6, 1, 9, static_cast<int>(i)));
            r.cameraName = cameras[i];
            r.cameraId = cameras[i] ? std::optional<QString>(QStringLiteral("id-") + *cameras[i]) : std::nullopt;
            insert(r);
            written.insert(written.begin(), r); // the listing is newest first
        }
        QCOMPARE(recent(), written);
    }

    // A second insert with the same uuid throws SQLite::Exception, and the table still holds
    // exactly one row.
    void duplicateUuidIsRefusedAndLeavesOneRow() {
        const auto r = sample(QStringLiteral("dup"), at(6, 1, 9, 0));
        insert(r);
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception, insert(r));
        QCOMPARE(sql<int>([](SQLite::Database& db) { return db.execAndGet("SELECT COUNT(*) FROM recordings").getInt(); }), 1);
    }

    // Six rows, three of them hidden by different routes: softDelete, markDeleted, and a raw
    // deleted_at with a status that still says completed.
    void recentIsNewestFirstWithoutDeletedRowsAndLimited() {
        insert(sample(QStringLiteral("old"), at(6, 1, 8, 0)));
        insert(sample(QStringLiteral("new"), at(6, 3, 8, 0)));
        insert(sample(QStringLiteral("mid"), at(6, 2, 8, 0)));
        insert(sample(QStringLiteral("trashed"), at(6, 4, 8, 0)));
        insert(sample(QStringLiteral("expired"), at(6, 5, 8, 0)));
        insert(sample(QStringLiteral("odd"), at(6, 6, 8, 0)));
        test::runTask(m_repository->softDelete(QStringLiteral("trashed"), QStringLiteral("/library/.trash/t.mp4")));
        test::runTask(m_repository->markDeleted(QStringLiteral("expired")));
        // Hidden because deleted_at is set, whatever the status text says.
        sql<int>([](SQLite::Database& db) {
            return db.exec("UPDATE recordings SET deleted_at = '2025-06-07T00:00:00.000', recording_status = "
                           "'completed' WHERE uuid = 'odd'");
        });

        // The rest are ordered by finish time, newest first: new, mid, old. A limit of 2 cuts that
        // same order.
        QCOMPARE(uuidsOf(recent()), QStringList({"new", "mid", "old"}));
        QCOMPARE(uuidsOf(recent(2)), QStringList({"new", "mid"}));
    }

    // A row without a value the record needs fails the whole listing, not just that row.
    void unreadableRowFailsTheListing_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("file_name NULL") << QStringLiteral("file_name = NULL");
        QTest::newRow("local_path NULL") << QStringLiteral("local_path = NULL");
        QTest::newRow("started_at NULL") << QStringLiteral("started_at = NULL");
        QTest::newRow("finished_at not a time") << QStringLiteral("finished_at = 'yesterday'");
        QTest::newRow("duration_seconds NULL") << QStringLiteral("duration_seconds = NULL");
        QTest::newRow("duration_seconds text") << QStringLiteral("duration_seconds = 'long'");
        QTest::newRow("file_size NULL") << QStringLiteral("file_size = NULL");
        QTest::newRow("sha256 NULL") << QStringLiteral("sha256 = NULL");
        QTest::newRow("resolution_width text") << QStringLiteral("resolution_width = 'wide'");
        QTest::newRow("weight_measured_at not a time") << QStringLiteral("weight_measured_at = '31/05/2025'");
    }

    // One good row and one broken row. A single unreadable row throws FormatError for the whole
    // listing rather than being skipped.
    void unreadableRowFailsTheListing() {
        QFETCH(QString, change);
        insert(sample(QStringLiteral("good"), at(6, 1, 8, 0)));
        insert(sample(QStringLiteral("bad"), at(5, 1, 8, 0)));
        QCOMPARE(recent().size(), 2u);
        sql<int>([change](SQLite::Database& db) {
            return db.exec(("UPDATE recordings SET " + change + " WHERE uuid = 'bad'").toStdString());
        });
        QVERIFY_THROWS_EXCEPTION(FormatError, recent());
    }

    // Out-of-range flags 2 and 7 read as false, NULL fps reads as 0, and integer-stored numbers
    // read as doubles. Microseconds in uploaded_at are cut to milliseconds: .345678 becomes 345
    // ms.
    void lenientColumnsTakeTheirDefaults() {
        insert(sample(QStringLiteral("u"), at(6, 1, 8, 0)));
        sql<int>([](SQLite::Database& db) {
            return db.exec("UPDATE recordings SET is_returned = 2, fps = NULL, "
                           "weight_value = 3, audio_enabled = 7, sync_progress = 1, "
                           "uploaded_at = '2025-06-02T10:11:12.345678' WHERE uuid = 'u'");
        });
        const auto r = recent().front();
        QCOMPARE(r.isReturnedProduct, false);
        QCOMPARE(r.audioEnabled, false);
        QCOMPARE(r.fps, 0);
        QCOMPARE(r.weightValue, std::optional<double>(3.0));
        QCOMPARE(r.syncProgress, std::optional<double>(1.0));
        QCOMPARE(r.uploadedAt, std::optional<QDateTime>(at(6, 2, 10, 11, 12, 345)));
    }

    // Listing reads times with a per-hour offset cache; around clock changes it must still give the
    // local time that a plain conversion gives.
    void storedTimesReadBackAsLocalTimes_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("repeated"); // the wall-clock time happens twice that night
        QTest::newRow("Bangkok") << "Asia/Bangkok" << "2025-06-30T03:00:00.000" << false;
        QTest::newRow("Berlin summer") << "Europe/Berlin" << "2025-07-01T12:34:56.789" << false;
        QTest::newRow("Berlin winter") << "Europe/Berlin" << "2025-01-15T23:59:59.999" << false;
        QTest::newRow("Berlin before the skip") << "Europe/Berlin" << "2025-03-30T01:59:59.000" << false;
        QTest::newRow("Berlin after the skip") << "Europe/Berlin" << "2025-03-30T03:00:00.000" << false;
        QTest::newRow("Berlin inside the skip") << "Europe/Berlin" << "2025-03-30T02:59:00.000" << false;
        QTest::newRow("Berlin repeated hour") << "Europe/Berlin" << "2025-10-26T02:30:00.000" << true;
        QTest::newRow("Berlin after the repeat") << "Europe/Berlin" << "2025-10-26T03:15:00.000" << false;
        QTest::newRow("Lord Howe half-hour repeat") << "Australia/Lord_Howe" << "2025-04-06T01:45:00.000" << true;
        QTest::newRow("Lord Howe before the repeat") << "Australia/Lord_Howe" << "2025-04-06T01:15:00.000" << false;
        QTest::newRow("Lord Howe half-hour skip") << "Australia/Lord_Howe" << "2025-10-05T02:45:00.000" << false;
        QTest::newRow("microseconds") << "Europe/Berlin" << "2025-05-05T05:05:05.123456" << false;
    }

    // TZ is set for this row only; the scope guard restores or unsets it even when a QCOMPARE
    // returns early.
    void storedTimesReadBackAsLocalTimes() {
        QFETCH(QString, zone);
        QFETCH(QString, text);
        QFETCH(bool, repeated);
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", zone.toLatin1());
        const auto restore = qScopeGuard([&] {
            if (previous.isNull()) qunsetenv("TZ"); else qputenv("TZ", previous);
        });
        IsoLocalTextReader reader;
        // Warmed up on the whole hour first, as a listing would be.
        (void)reader.read(text.left(14) + QStringLiteral("00:00.000"));
        const QDateTime fast = reader.read(text);
        const QDateTime plain = parseIsoLocalText(text);
        // A time the clock skips does not exist as a local time: neither way makes one up.
        QCOMPARE(fast.isValid(), plain.isValid());
        if (!plain.isValid()) return;
        QCOMPARE(fast.date(), plain.date());
        QCOMPARE(fast.time(), plain.time());
        // The written text is the first 23 characters: any microseconds are dropped.
        QCOMPARE(toIsoLocalText(fast), text.left(23));
        if (repeated) {
            // Either occurrence is that local time; the plain conversion's choice depends on history.
            const int before = QDateTime(plain.date(), plain.time(), Qt::LocalTime).addSecs(-7200).offsetFromUtc();
            const int after = QDateTime(plain.date(), plain.time(), Qt::LocalTime).addSecs(7200).offsetFromUtc();
            QVERIFY2(fast.offsetFromUtc() == before || fast.offsetFromUtc() == after,
                     qPrintable(fast.toString(Qt::ISODate)));
        } else {
            QCOMPARE(fast, plain);
            QCOMPARE(fast.offsetFromUtc(), plain.offsetFromUtc());
        }
        // A calendar day that does not exist must read as invalid, not roll over into the next
        // month.
        QVERIFY(!reader.read(u"2025-02-30T10:00:00.000").isValid());
    }

    // softDelete moves local_path to the trash path and stamps deleted_at and updated_at, while
    // the status stays completed. markDeleted sets the status to deleted instead. created_at keeps
    // the clock value from init.
    void softDeleteAndMarkDeletedStampOneTime() {
        insert(sample(QStringLiteral("a"), at(6, 1, 8, 0)));
        insert(sample(QStringLiteral("b"), at(6, 1, 9, 0)));
        m_now = at(7, 1, 12, 0, 0, 1);
        test::runTask(m_repository->softDelete(QStringLiteral("a"), QStringLiteral("/library/.trash/a.mp4")));
        QCOMPARE(column("a", "local_path"), QStringLiteral("/library/.trash/a.mp4"));
        QCOMPARE(column("a", "deleted_at"), nowText());
        QCOMPARE(column("a", "updated_at"), nowText());
        QCOMPARE(column("a", "recording_status"), QStringLiteral("completed"));

        m_now = m_now.addSecs(5);
        test::runTask(m_repository->markDeleted(QStringLiteral("b")));
        QCOMPARE(column("b", "recording_status"), QStringLiteral("deleted"));
        QCOMPARE(column("b", "deleted_at"), nowText());
        QCOMPARE(column("b", "updated_at"), nowText());
        QCOMPARE(column("b", "created_at"), toIsoLocalText(at(6, 30, 10, 0, 0, 123)));

        // An unknown uuid changes nothing and does not fail.
        test::runTask(m_repository->markDeleted(QStringLiteral("missing")));
        test::runTask(m_repository->softDelete(QStringLiteral("missing"), QStringLiteral("/x")));
    }

    // The cutoff is inclusive, so "exact" is returned but a second later is not. Rows come oldest
    // first, trashed and deleted rows are left out, and the returned row equals the one written.
    void expiredIncludesTheCutoffItselfOldestFirst() {
        const auto cutoff = at(5, 31, 3, 0);
        insert(sample(QStringLiteral("exact"), cutoff));
        insert(sample(QStringLiteral("second later"), cutoff.addSecs(1)));
        insert(sample(QStringLiteral("older"), at(5, 1, 3, 0)));
        insert(sample(QStringLiteral("trashed"), at(5, 2, 3, 0)));
        insert(sample(QStringLiteral("deleted"), at(5, 3, 3, 0)));
        test::runTask(m_repository->softDelete(QStringLiteral("trashed"), QStringLiteral("/t")));
        test::runTask(m_repository->markDeleted(QStringLiteral("deleted")));

        const auto expired = test::runTask(m_repository->getExpiredBefore(cutoff));
        QCOMPARE(uuidsOf(expired), QStringList({"older", "exact"}));
        QCOMPARE(expired.back(), sample(QStringLiteral("exact"), cutoff));
    }

    // Results are ordered by finish time, so "early" precedes "late" despite being inserted later.
    // A trashed row is left out even though its status still matches.
    void byCompressionStatusSkipsOtherStatusesAndDeletedRows() {
        insert(sample(QStringLiteral("late"), at(5, 9, 3, 0)));
        insert(sample(QStringLiteral("early"), at(5, 1, 3, 0)));
        insert(sample(QStringLiteral("done"), at(5, 2, 3, 0)));
        insert(sample(QStringLiteral("trashed"), at(5, 3, 3, 0)));
        for (const auto* uuid : {"late", "early", "trashed"})
            test::runTask(m_repository->updateCompression(CompressionStatus::compressing, QString::fromLatin1(uuid)));
        test::runTask(m_repository->updateCompression(CompressionStatus::compressed, "done", QStringLiteral("/d.mp4"), 5));
        test::runTask(m_repository->softDelete(QStringLiteral("trashed"), QStringLiteral("/t")));
        QCOMPARE(uuidsOf(test::runTask(m_repository->getByCompressionStatus(CompressionStatus::compressing))),
                 QStringList({"early", "late"}));
        QCOMPARE(uuidsOf(test::runTask(m_repository->getByCompressionStatus(CompressionStatus::compressed))),
                 QStringList({"done"}));
    }

    // Only "compressed" with a file sets path, size and compressed_at. "compressing" and "failed"
    // clear any earlier copy back to NULL.
    void updateCompression_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("stamped");
        QTest::newRow("compressing clears the earlier copy") << "compressing" << false << "NULL" << "NULL" << false;
        QTest::newRow("compressed sets all three") << "compressed" << true << "/c/new.mp4" << "777" << true;
        QTest::newRow("failed clears") << "failed" << false << "NULL" << "NULL" << false;
    }

    // fromName turns the row's status text into the enum, falling back to none, so the stored
    // column must equal that same name.
    void updateCompression() {
        QFETCH(QString, status);
        QFETCH(bool, withFile);
        QFETCH(QString, path);
        QFETCH(QString, size);
        QFETCH(bool, stamped);
        insert(full(QStringLiteral("c"), at(6, 1, 8, 0)));
        m_now = at(7, 2, 8, 0);
        const auto value = fromName(status, CompressionStatus::none);
        test::runTask(withFile ? m_repository->updateCompression(value, "c", QStringLiteral("/c/new.mp4"), 777)
                               : m_repository->updateCompression(value, "c"));
        QCOMPARE(column("c", "compression_status"), status);
        QCOMPARE(column("c", "compressed_path"), path);
        QCOMPARE(column("c", "compressed_size"), size);
        QCOMPARE(column("c", "compressed_at"), stamped ? nowText() : QStringLiteral("NULL"));
        QCOMPARE(column("c", "updated_at"), nowText());
    }

    // All rows first get progress 0.5 and an error, so each status change shows what it keeps and
    // what it clears.
    void updateSyncStatus() {
        for (const auto* uuid : {"a", "b", "other"}) insert(sample(QString::fromLatin1(uuid), at(6, 1, 8, 0)));
        sql<int>([](SQLite::Database& db) {
            return db.exec("UPDATE recordings SET sync_progress = 0.5, sync_error = 'timeout'");
        });

        // An empty list runs no statement at all.
        const auto changesBefore = sql<int>([](SQLite::Database& db) { return db.getTotalChanges(); });
        test::runTask(m_repository->updateSyncStatus({}, SyncStatus::pending));
        QCOMPARE(sql<int>([](SQLite::Database& db) { return db.getTotalChanges(); }), changesBefore);

        m_now = at(7, 3, 8, 0);
        // localOnly keeps the progress and clears the error. pending then resets progress to 0.0.
        // The untouched row keeps its status from insert and its error.
        test::runTask(m_repository->updateSyncStatus({"a", "b"}, SyncStatus::localOnly));
        for (const auto* uuid : {"a", "b"}) {
            QCOMPARE(column(uuid, "sync_status"), QStringLiteral("localOnly"));
            QCOMPARE(column(uuid, "sync_progress"), QStringLiteral("0.5"));
            QCOMPARE(column(uuid, "sync_error"), QStringLiteral("NULL"));
            QCOMPARE(column(uuid, "updated_at"), nowText());
        }
        test::runTask(m_repository->updateSyncStatus({"a", "b"}, SyncStatus::pending));
        for (const auto* uuid : {"a", "b"}) {
            QCOMPARE(column(uuid, "sync_status"), QStringLiteral("pending"));
            QCOMPARE(column(uuid, "sync_progress"), QStringLiteral("0.0"));
        }
        QCOMPARE(column("other", "sync_status"), QStringLiteral("localOnly"));
        QCOMPARE(column("other", "sync_error"), QStringLiteral("timeout"));
    }

    // Progress is limited to the range 0 to 1, and NaN is stored as 0.
    void uploadProgressIsLimited_data() {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("stored");
        QTest::newRow("above one") << 1.7 << 1.0;
        QTest::newRow("below zero") << -0.2 << 0.0;
        QTest::newRow("inside") << 0.4 << 0.4;
        QTest::newRow("not a number") << std::nan("") << 0.0;
    }

    // markUploadFailed first leaves an error. A progress update then switches to uploading and
    // clears that error.
    void uploadProgressIsLimited() {
        QFETCH(double, progress);
        QFETCH(double, stored);
        insert(sample(QStringLiteral("p"), at(6, 1, 8, 0)));
        test::runTask(m_repository->markUploadFailed(QStringLiteral("p"), QStringLiteral("boom")));
        test::runTask(m_repository->updateUploadProgress(QStringLiteral("p"), progress));
        const auto r = recent().front();
        QCOMPARE(r.syncStatus, SyncStatus::uploading);
        QCOMPARE(r.syncProgress, std::optional<double>(stored));
        QCOMPARE(r.syncError, std::nullopt);
    }

    // A failure keeps the last progress, 0.3. markUploaded sets progress to 1, clears the error
    // and stamps uploadedAt with m_now. markRemoteDeleted returns the row to localOnly and clears
    // every upload field.
    void uploadLifecycle() {
        insert(sample(QStringLiteral("s"), at(6, 1, 8, 0)));
        test::runTask(m_repository->updateUploadProgress(QStringLiteral("s"), 0.3));
        test::runTask(m_repository->markUploadFailed(QStringLiteral("s"), QStringLiteral("เครือข่ายขัดข้อง")));
        auto r = recent().front();
        QCOMPARE(r.syncStatus, SyncStatus::failed);
        QCOMPARE(r.syncError, std::optional<QString>(QStringLiteral("เครือข่ายขัดข้อง")));
        QCOMPARE(r.syncProgress, std::optional<double>(0.3));

        m_now = at(7, 4, 9, 0);
        test::runTask(m_repository->markUploaded(QStringLiteral("s"), "file-1", "https://drive/1", "https://share/1",
                                                 "clerk@example.com"));
        r = recent().front();
        QCOMPARE(r.syncStatus, SyncStatus::uploaded);
        QCOMPARE(r.syncProgress, std::optional<double>(1.0));
        QCOMPARE(r.syncError, std::nullopt);
        QCOMPARE(r.driveFileId, std::optional<QString>("file-1"));
        QCOMPARE(r.driveUrl, std::optional<QString>("https://drive/1"));
        QCOMPARE(r.shareUrl, std::optional<QString>("https://share/1"));
        QCOMPARE(r.googleAccountEmail, std::optional<QString>("clerk@example.com"));
        QCOMPARE(r.uploadedAt, std::optional<QDateTime>(m_now));
        QCOMPARE(column("s", "updated_at"), nowText());

        test::runTask(m_repository->markRemoteDeleted(QStringLiteral("s")));
        r = recent().front();
        QCOMPARE(r.syncStatus, SyncStatus::localOnly);
        QVERIFY(!r.syncProgress && !r.syncError && !r.driveFileId && !r.driveUrl && !r.shareUrl && !r.uploadedAt &&
                !r.googleAccountEmail);
    }

    // The database is never initialized. Every operation, even updateSyncStatus with an empty
    // list, must throw StateError with this message, so the open check comes before the empty-list
    // shortcut. Getters are wrapped to discard their results as Task<>.
    void everyOperationNeedsAnOpenDatabase() {
        auto closed = std::make_shared<AppDatabase>(std::make_shared<AppLogger>(AppLogger::Options{false}),
                                                    m_profile->file(QStringLiteral("closed")), recordingsDatabaseSchema());
        SqliteRecordingRepository repository(closed);
        const auto r = sample(QStringLiteral("x"), at(6, 1, 8, 0));
        std::vector<std::pair<const char*, std::function<QCoro::Task<>()>>> operations{
            {"insert", [&] { return repository.insert(r); }},
            {"getRecent", [&]() -> QCoro::Task<> { (void)co_await repository.getRecent(10); }},
            {"getExpiredBefore", [&]() -> QCoro::Task<> { (void)co_await repository.getExpiredBefore(r.finishedAt); }},
            {"getByCompressionStatus",
             [&]() -> QCoro::Task<> { (void)co_await repository.getByCompressionStatus(CompressionStatus::none); }},
            {"softDelete", [&] { return repository.softDelete("x", "/y"); }},
            {"markDeleted", [&] { return repository.markDeleted("x"); }},
            {"updateCompression", [&] { return repository.updateCompression(CompressionStatus::none, "x"); }},
            {"updateSyncStatus", [&] { return repository.updateSyncStatus({"x"}, SyncStatus::pending); }},
            {"updateSyncStatus empty", [&] { return repository.updateSyncStatus({}, SyncStatus::pending); }},
            {"updateUploadProgress", [&] { return repository.updateUploadProgress("x", 0.5); }},
            {"markUploaded", [&] { return repository.markUploaded("x", "a", "b", "c", "d"); }},
            {"markUploadFailed", [&] { return repository.markUploadFailed("x", "e"); }},
            {"markRemoteDeleted", [&] { return repository.markRemoteDeleted("x"); }},
        };
        for (auto& [name, operation] : operations) {
            try {
                test::runTask(operation());
                QFAIL(qPrintable(QStringLiteral("%1 ran without a database").arg(QLatin1String(name))));
            } catch (const StateError& e) {
                QCOMPARE(e.message(), QStringLiteral("Database has not been initialized."));
            }
        }
    }

    // RecentRecordings starts loading on construction. A reload shows loading with the old single
    // row still listed, then the two-row list.
    void recentListLoadsReloadsAndReportsFailure() {
        insert(sample(QStringLiteral("first"), at(6, 1, 8, 0)));
        auto repository = std::make_shared<SqliteRecordingRepository>(m_database);
        RecentRecordings list(repository);
        QVERIFY(test::waitUntil([&] { return !list.state().isLoading(); }));
        QCOMPARE(uuidsOf(*list.state().value()), QStringList({"first"}));

        insert(sample(QStringLiteral("second"), at(6, 2, 8, 0)));
        // What observers see: loading with the last list still there, then the new list.
        std::vector<std::pair<bool, std::size_t>> seen;
        connect(&list, &ControllerBase::changed, this,
                [&] { seen.emplace_back(list.state().isLoading(), list.state().value()->size()); });
        test::runTask(list.reload());
        QCOMPARE(seen, (std::vector<std::pair<bool, std::size_t>>{{true, 1}, {false, 2}}));
        QCOMPARE(uuidsOf(*list.state().value()), QStringList({"second", "first"}));

        // A broken row: the error is kept with the last good list.
        sql<int>([](SQLite::Database& db) { return db.exec("UPDATE recordings SET sha256 = NULL WHERE uuid = 'first'"); });
        test::runTask(list.reload());
        QVERIFY(list.state().hasError());
        QVERIFY(list.state().errorMessage().contains(QLatin1String("sha256")));
        QCOMPARE(list.state().value()->size(), 2u);
    }

    // A large library's first load shows the newest rows first (still loading), then all of them;
    // a later reload keeps the whole list visible meanwhile.
    void firstLoadOfALargeLibraryShowsTheNewestRowsFirst() {
        // Seeds 50 rows more than headLimit. The first load reports headLimit rows while still
        // loading, then all of them.
        test::seedLibrary(*m_database, RecentRecordings::headLimit + 50, QDateTime::currentDateTime(), QStringLiteral("/lib"));
        auto repository = std::make_shared<SqliteRecordingRepository>(m_database);
        std::vector<std::pair<bool, std::size_t>> seen;
        RecentRecordings list(repository);
        const auto record = [&] {
            seen.emplace_back(list.state().isLoading(), list.state().value() ? list.state().value()->size() : 0);
        };
        // A fast disk can answer the first query before the constructor returns.
        if (list.state().hasValue()) record();
        connect(&list, &ControllerBase::changed, this, record);
        QVERIFY(test::waitUntil([&] { return !list.state().isLoading(); }));
        const std::size_t head = RecentRecordings::headLimit;
        QCOMPARE(seen, (std::vector<std::pair<bool, std::size_t>>{{true, head}, {false, head + 50}}));
        QCOMPARE(list.state().value()->front().trackingNumber, QStringLiteral("TH100000000"));

        seen.clear();
        // A later reload keeps the full list visible while loading, rather than showing the head
        // again.
        test::runTask(list.reload());
        QCOMPARE(seen, (std::vector<std::pair<bool, std::size_t>>{{true, head + 50}, {false, head + 50}}));
    }
};

// The tests use no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestSqliteRecordingRepository)
#include "tst_sqlite_recording_repository.moc"
