/*
 * Fills the recordings table with a large, varied library for tests. seedLibrary prepares one
 * 34-column insert and, inside a single transaction run through database.run, binds and executes
 * it once per row. Each value is derived from the row index and the newest finish time. Rows step
 * back in time, and remainders of the index decide which rows are synced, compressed or returned,
 * so a test can predict any row's values.
 */
#include "support/library_rows.h"

#include "core/database/app_database.h"
#include "features/library/domain/recording.h"
#include "support/run_task.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QUuid>

#include <string>

namespace corvanta::test {

constexpr qint64 kMebibyte = 1024 * 1024;

void seedLibrary(AppDatabase& database, int count, const QDateTime& newest, const QString& libraryRoot) {
    test::runTask(database.run([count, newest, libraryRoot](SQLite::Database& db) {
        // All rows share one transaction; if anything throws before commit, the SQLiteCpp
        // Transaction rolls back when destroyed.
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(
            db, "INSERT INTO recordings (uuid, tracking_number, order_number, file_name, local_path, started_at, "
                "finished_at, duration_seconds, resolution_width, resolution_height, fps, audio_enabled, camera_id, "
                "camera_name, weight_value, weight_unit, weight_measured_at, file_size, sha256, recording_status, "
                "is_returned, sync_status, sync_progress, drive_file_id, drive_url, share_url, uploaded_at, "
                "google_account_email, compressed_path, compressed_size, compression_status, compressed_at, "
                "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < count; ++i) {
            // Rows finish 97 seconds apart: row 0 at newest, row 2 at 194 seconds earlier.
            const QDateTime finished = newest.addSecs(-static_cast<qint64>(i) * 97);
            const auto iso = [](const QDateTime& t) { return toIsoLocalText(t).toStdString(); };
            // For i = 7 this gives "TH100000007". The stem adds the finish time, and the folder is
            // libraryRoot/yyyy/MM/dd/ followed by the tracking number.
            const std::string tracking = "TH" + std::to_string(100000000 + i);
            const std::string stem = tracking + finished.toString("_yyyyMMdd_HHmmss").toStdString();
            const std::string name = stem + ".mp4";
            const std::string folder = (libraryRoot + finished.toString("/yyyy/MM/dd/")).toStdString() + tracking;
            // Every third row is synced and every fourth compressed, so rows 0, 12 and 24 are
            // both; every 50th row is also returned.
            const bool synced = i % 3 == 0;
            const bool compressed = i % 4 == 0;
            // k counts placeholders from 1. Both branches below bind the same number of values
            // (six, then four), so each row fills all 34 placeholders.
            int k = 0;
            insert.bind(++k, QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
            insert.bind(++k, tracking);
            insert.bind(++k, "SO-" + std::to_string(500000 + i));
            insert.bind(++k, name);
            insert.bind(++k, folder + "/" + name);
            insert.bind(++k, iso(finished.addSecs(-45)));
            insert.bind(++k, iso(finished));
            insert.bind(++k, 45);
            insert.bind(++k, 1920);
            insert.bind(++k, 1080);
            insert.bind(++k, 30);
            insert.bind(++k, 1);
            insert.bind(++k, "usb-0c45-6366");
            insert.bind(++k, "กล้องโต๊ะแพ็ก 1 (USB 2.0 Camera)");
            // Weights cycle from 0.25 to 4.24 kg over 400 rows.
            insert.bind(++k, 0.25 + (i % 400) * 0.01);
            insert.bind(++k, "kg");
            insert.bind(++k, iso(finished.addSecs(-3)));
            // 48 MiB plus the index, so no two rows share a size.
            insert.bind(++k, static_cast<int64_t>(48 * kMebibyte + i));
            // The value is 64 copies of one hex digit chosen by i % 16.
            insert.bind(++k, std::string(64, "0123456789abcdef"[i % 16]));
            insert.bind(++k, i % 50 == 0 ? "returned" : "completed");
            insert.bind(++k, i % 50 == 0 ? 1 : 0);
            insert.bind(++k, synced ? "uploaded" : "localOnly");
            if (synced) {
                insert.bind(++k, 1.0);
                insert.bind(++k, "1AbCdEfGhIjKlMnOpQrStUvWxYz" + std::to_string(i));
                insert.bind(++k, "https://drive.google.com/file/d/1AbCd" + std::to_string(i) + "/view");
                insert.bind(++k, "https://drive.google.com/file/d/1AbCd" + std::to_string(i) + "/view?usp=sharing");
                insert.bind(++k, iso(finished.addSecs(600)));
                insert.bind(++k, "packing.station@example.com");
            } else {
                // bind with no value binds NULL for the six sync columns.
                for (int n = 0; n < 6; ++n) insert.bind(++k);
            }
            if (compressed) {
                insert.bind(++k, folder + "/" + stem + ".compressed.mp4");
                insert.bind(++k, static_cast<int64_t>(20 * kMebibyte));
                insert.bind(++k, "compressed");
                insert.bind(++k, iso(finished.addSecs(300)));
            } else {
                insert.bind(++k);
                insert.bind(++k);
                insert.bind(++k, "none");
                insert.bind(++k);
            }
            insert.bind(++k, iso(finished));
            insert.bind(++k, iso(finished));
            insert.exec();
            // reset lets the same statement run again with the next row's bindings.
            insert.reset();
        }
        transaction.commit();
    }), std::chrono::minutes(5));
}


} // namespace corvanta::test
