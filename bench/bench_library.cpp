// Library figures: finalising a large clip, listing the whole library, one clean-up pass.
#include "features/library/data/recordings_schema.h"
#include "bench.h"

#include "core/async/clock.h"
#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "features/library/domain/recording_storage.h"
#include "features/library/domain/recording_auto_delete_service.h"
#include "features/library/data/sqlite_recording_repository.h"
#include "support/library_rows.h"
#include "support/run_task.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace corvanta;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// CPU time of the whole process (all threads), in ms: the machine is shared, so wall-clock figures
// are reported beside what the work itself cost.
double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Converts seconds plus microseconds to ms: 2 s and 500000 us give 2500 ms. User and system
    // time are added together.
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Sorts a copy and takes index size/2: the third value of five, or the second of three.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Fills `path` with `size` bytes from a generator seeded with 1, so every run writes the same
// bytes. The last write is cut to whatever remains, so 10 MiB goes out as 4, 4 and 2 MiB.
void writeRandomFile(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot create %s", qPrintable(path));
    QByteArray chunk(4 * kMiB, Qt::Uninitialized);
    QRandomGenerator generator(1);
    for (qint64 written = 0; written < size; written += chunk.size()) {
        generator.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        file.write(chunk.constData(), std::min<qint64>(chunk.size(), size - written));
    }
}

// The same durable work done plainly: copy, fsync, then SHA-256 of the copy.
void plainDurableCopyAndHash(const QString& source, const QString& target) {
    // Uses plain POSIX calls and a 4 MiB buffer, doing nothing beyond the copy, the flush and the
    // hash.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY);
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buffer(4 * kMiB);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n <= 0) break;
        // A short or failed write ends the run, so the baseline never times an incomplete copy.
        if (::write(out, buffer.data(), static_cast<size_t>(n)) != n) qFatal("write failed");
    }
    ::fsync(out);
    ::close(out);
    ::close(in);
    // The hash reads the flushed copy back, not the source, so the fsync cost falls inside the
    // baseline as well.
    const int copy = ::open(QFile::encodeName(target).constData(), O_RDONLY);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    for (;;) {
        const ssize_t n = ::read(copy, buffer.data(), buffer.size());
        if (n <= 0) break;
        EVP_DigestUpdate(context, buffer.data(), static_cast<size_t>(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The digest is thrown away; only the time matters.
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    ::close(copy);
}

// A minute-long clip of round `round` into `library`.
RecordingStorage::FinalizeRequest finalizeRequest(const QString& incoming, int round, const QString& library) {
    // The clip started 60 s before now and finishes now, with tracking "TH" followed by the round
    // number, at 30 fps.
    return {.tempVideoPath = incoming,
            .trackingNumber = QStringLiteral("TH%1").arg(round),
            .startedAt = QDateTime::currentDateTime().addSecs(-60),
            .finishedAt = QDateTime::currentDateTime(),
            .storageFolder = library,
            .stationName = QStringLiteral("Packing-01"),
            .fps = 30};
}

// Each call opens its own database in `folder` with the recordings schema and waits for
// initialisation before returning.
std::shared_ptr<AppDatabase> openDatabase(const QString& folder) {
    auto database = std::make_shared<AppDatabase>(std::make_shared<AppLogger>(AppLogger::Options{false}), folder, recordingsDatabaseSchema());
    test::runTask(database->initialize());
    return database;
}

} // namespace

CORVANTA_BENCH(library_finalize) {
    // Created under the working directory, so the source, the incoming copy and the library all
    // lie on its volume.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-finalize-XXXXXX"));
    // 1 GiB.
    const qint64 size = 1024 * kMiB;
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    writeRandomFile(source, size);
    // The copy is what this figure measures, wherever the incoming clip lies.
    RecordingStorage storage(dir.filePath(QStringLiteral("documents")), RecordingStorage::Incoming::alwaysCopy);
    std::vector<double> finalizeMs, baselineMs, stallMs, finalizeCpu, baselineCpu;
    for (int round = 0; round < 5; ++round) {
        // Both timed runs read the same freshly written incoming file, each after a sync, so neither
        // inherits the other's write-back or a colder cache.
        const QString incoming = dir.filePath(QStringLiteral("incoming.mp4"));
        // Each round gets a fresh incoming copy, read first by the baseline and then finalised.
        QFile::copy(source, incoming);
        const QString baselineCopy = dir.filePath(QStringLiteral("baseline.mp4"));
        ::sync();
        QElapsedTimer timer;
        timer.start();
        // Measures process-wide CPU, so any threads the finalise uses are counted too.
        double cpu = processCpuMs();
        plainDurableCopyAndHash(incoming, baselineCopy);
        baselineMs.push_back(static_cast<double>(timer.elapsed()));
        baselineCpu.push_back(processCpuMs() - cpu);
        QFile::remove(baselineCopy);

        // Built before the sync and before the timer starts, so building it is not timed.
        const auto request = finalizeRequest(incoming, round, dir.filePath(QStringLiteral("library")));
        ::sync();
        // The longest wait of a 10 ms UI timer while the clip is finalised.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        // restart() returns the ms since the last tick and begins a new span. With ticks 10 ms
        // apart and one arriving 80 ms late, the gap is 80.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        sinceTick.start();
        ticker.start(10);
        timer.restart();
        cpu = processCpuMs();
        const auto recording = test::runTask(storage.finalize(request), std::chrono::minutes(10));
        finalizeMs.push_back(static_cast<double>(timer.elapsed()));
        finalizeCpu.push_back(processCpuMs() - cpu);
        ticker.stop();
        // The span from the last tick to the end of finalize also counts, so a stall at the very
        // end is not lost.
        longestGap = std::max(longestGap, sinceTick.elapsed());
        stallMs.push_back(static_cast<double>(longestGap));
        // The library is emptied so that every round finalises into an empty folder.
        QDir(dir.filePath(QStringLiteral("library"))).removeRecursively();
        std::fprintf(stderr, "round %d: finalize %.0f ms (cpu %.0f), baseline %.0f ms (cpu %.0f), longest UI gap %.0f ms\n",
                     round, finalizeMs.back(), finalizeCpu.back(), baselineMs.back(), baselineCpu.back(),
                     stallMs.back());
    }
    // Reports the median finalize time with the median plain copy-and-hash as the baseline, and
    // the CPU figures the same way.
    bench::report(QStringLiteral("finalize_1gib"), median(finalizeMs), QStringLiteral("ms"), median(baselineMs));
    bench::report(QStringLiteral("finalize_1gib_cpu_ms"), median(finalizeCpu), QStringLiteral("ms"), median(baselineCpu));
    // The same timer with nothing running: what the shared machine's scheduling alone costs.
    qint64 idleGap = 0;
    {
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] { idleGap = std::max(idleGap, sinceTick.restart()); });
        sinceTick.start();
        ticker.start(10);
        QEventLoop idle;
        // The idle run lasts as long as the median finalise, so both timers are watched over spans
        // of equal length.
        QTimer::singleShot(static_cast<int>(median(finalizeMs)), &idle, &QEventLoop::quit);
        idle.exec();
    }
    // Reports the worst gap across all rounds, with the idle gap as the baseline.
    bench::report(QStringLiteral("finalize_ui_max_stall_ms"), *std::max_element(stallMs.begin(), stallMs.end()),
                  QStringLiteral("ms"), static_cast<double>(idleGap));
}

// A clip that waits in the capture folder on the library's volume is saved without a copy (a second
// name in the library, the first one removed last), then hashed and described; the baseline is the
// same save as a copy (the capture on another volume).
CORVANTA_BENCH(library_save_rename) {
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-rename-XXXXXX"));
    const qint64 size = 512 * kMiB;
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    writeRandomFile(source, size);
    const QString documents = dir.filePath(QStringLiteral("documents"));
    // Uses the default incoming mode. The check below requires this storage to move the clip and
    // the alwaysCopy storage to copy it.
    RecordingStorage moving(documents);
    RecordingStorage copying(documents, RecordingStorage::Incoming::alwaysCopy);
    // Returns the inode number of a path, or 0 when stat fails.
    const auto inode = [](const QString& path) {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : ino_t(0);
    };
    std::vector<double> renameMs, copyMs;
    for (int round = 0; round < 3; ++round) {
        // Both storages get a fresh incoming file in each round, the moving one first.
        for (RecordingStorage* storage : {&moving, &copying}) {
            const QString incoming = dir.filePath(QStringLiteral("incoming.mp4"));
            QFile::copy(source, incoming);
            const auto incomingInode = inode(incoming);
            ::sync();
            const auto request = finalizeRequest(incoming, round, dir.filePath(QStringLiteral("library")));
            QElapsedTimer timer;
            timer.start();
            const auto recording = test::runTask(storage->finalize(request), std::chrono::minutes(10));
            const double ms = static_cast<double>(timer.elapsed());
            // The same inode before and after means the file was renamed rather than rewritten.
            const bool moved = inode(recording.localPath) == incomingInode;
            // The run ends if a storage moved the clip when it should have copied it, or the
            // reverse.
            if (moved != (storage == &moving)) qFatal("the clip was %s", moved ? "moved, not copied" : "copied, not moved");
            (storage == &moving ? renameMs : copyMs).push_back(ms);
            QDir(dir.filePath(QStringLiteral("library"))).removeRecursively();
        }
        std::fprintf(stderr, "round %d: save by rename %.0f ms, by copy %.0f ms\n", round, renameMs.back(), copyMs.back());
    }
    // Reports the median of three saves by rename, with the median save by copy as the baseline.
    bench::report(QStringLiteral("save_rename_ms"), median(renameMs), QStringLiteral("ms"), median(copyMs));
}

CORVANTA_BENCH(library_recent) {
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-recent-XXXXXX"));
    auto database = openDatabase(dir.path());
    // Seeds 100000 rows that finish around now.
    test::seedLibrary(*database, 100000, QDateTime::currentDateTime(), dir.filePath(QStringLiteral("library")));
    SqliteRecordingRepository repository(database);

    // The same query stepped with the C interface, every column copied into a string.
    const std::string query =
        "SELECT uuid, tracking_number, order_number, file_name, local_path, started_at, finished_at, "
        "duration_seconds, file_size, sha256, recording_status, is_returned, sync_status, fps, audio_enabled, "
        "camera_id, camera_name, resolution_width, resolution_height, weight_value, weight_unit, "
        "weight_measured_at, compressed_path, compressed_size, compression_status, compressed_at, sync_progress, "
        "sync_error, drive_file_id, drive_url, share_url, uploaded_at, google_account_email FROM recordings "
        "WHERE deleted_at IS NULL ORDER BY finished_at DESC LIMIT 100000";
    std::vector<double> ours, plain, oursCpu, plainCpu;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        double cpu = processCpuMs();
        const auto rows = test::runTask(repository.getRecent(100000));
        ours.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        oursCpu.push_back(processCpuMs() - cpu);
        // A short list ends the run, so a partial read is never reported as fast.
        if (rows.size() != 100000) qFatal("expected 100000 rows, got %zu", rows.size());

        timer.restart();
        cpu = processCpuMs();
        // Runs through the same AppDatabase the repository was built on.
        const auto copied = test::runTask(database->run([query](SQLite::Database& db) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db.getHandle(), query.c_str(), -1, &statement, nullptr);
            std::vector<std::vector<std::string>> table;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::vector<std::string> row;
                const int columns = sqlite3_column_count(statement);
                row.reserve(static_cast<std::size_t>(columns));
                for (int c = 0; c < columns; ++c) {
                    // A NULL column yields a null pointer and zero bytes, so it becomes an empty
                    // string.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    row.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
                }
                table.push_back(std::move(row));
            }
            sqlite3_finalize(statement);
            // Only the row count leaves the lambda; the copied table is dropped.
            return table.size();
        }));
        plain.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        plainCpu.push_back(processCpuMs() - cpu);
        if (copied != 100000) qFatal("baseline read %zu rows", copied);
    }
    bench::report(QStringLiteral("get_recent_100k_ms"), median(ours), QStringLiteral("ms"), median(plain));
    bench::report(QStringLiteral("get_recent_100k_cpu_ms"), median(oursCpu), QStringLiteral("ms"), median(plainCpu));
}

namespace {

// One clean-up pass over `count` expired clips with small files; wall and CPU ms.
std::pair<double, double> timeCleanupPass(int count, bool rollbackJournal) {
    // Each pass gets its own folder and database, so the two journal modes never share files.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-cleanup-XXXXXX"));
    const QString root = dir.filePath(QStringLiteral("library"));
    auto database = openDatabase(dir.path());
    if (rollbackJournal) {
        // DELETE mode keeps a rollback journal file for each transaction.
        test::runTask(database->run([](SQLite::Database& db) { db.exec("PRAGMA journal_mode = DELETE"); }));
    }
    const auto now = QDateTime::currentDateTime();
    // Every seeded row finished 40 days before `now`, past the 30-day retention set below, so all
    // `count` rows are due for deletion.
    test::seedLibrary(*database, count, now.addDays(-40), root);
    auto repository = std::make_shared<SqliteRecordingRepository>(database);
    // Small files where the rows say the clips are.
    for (const auto& r : test::runTask(repository->getRecent(100000))) {
        QDir().mkpath(QFileInfo(r.localPath).absolutePath());
        QFile video(r.localPath);
        video.open(QIODevice::WriteOnly);
        video.write("clip");
        // The metadata file sits beside the clip and is named from the clip's complete base name:
        // "a.mp4" gives "a.metadata.json".
        QFile metadata(QFileInfo(r.localPath).absolutePath() + u'/' + QFileInfo(r.fileName).completeBaseName() +
                       QStringLiteral(".metadata.json"));
        metadata.open(QIODevice::WriteOnly);
        metadata.write("{}");
    }
    RecordingAutoDeleteService service(repository, std::make_shared<AppLogger>(AppLogger::Options{false}),
                                       std::make_shared<SystemClock>());
    test::runTask(service.applySettings(defaultAppSettings().copyWith(
        {.videoAutoDeleteEnabled = true, .videoAutoDeleteRetentionDays = 30, .videoAutoDeleteHour = 23,
         .videoAutoDeleteMinute = 59})));
    // The service is disposed before timing. The pass below is started by hand with the same `now`
    // the rows were seeded against, with a 30-minute limit.
    service.dispose();
    QElapsedTimer timer;
    timer.start();
    const double cpu = processCpuMs();
    const int deleted = test::runTask(service.runCleanup(now), std::chrono::minutes(30));
    const double elapsed = static_cast<double>(timer.elapsed());
    const double cpuUsed = processCpuMs() - cpu;
    // Every seeded clip must be deleted, and the library folder must be gone or empty; otherwise
    // the run ends.
    if (deleted != count) qFatal("clean-up deleted %d of %d", deleted, count);
    if (QDir(root).exists() && !QDir(root).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot)) qFatal("library not emptied");
    return {elapsed, cpuUsed};
}

} // namespace

CORVANTA_BENCH(library_cleanup) {
    // This pass uses the database's own journal mode.
    const auto [elapsed, cpu] = timeCleanupPass(10000, false);
    bench::report(QStringLiteral("cleanup_10k_ms"), elapsed, QStringLiteral("ms"));
    bench::report(QStringLiteral("cleanup_10k_cpu_ms"), cpu, QStringLiteral("ms"));
    // For comparison only, when CORVANTA_BENCH_ROLLBACK is set (it takes minutes): the same pass with
    // a rollback journal, where every commit writes, flushes and deletes a journal file.
    if (qEnvironmentVariableIsSet("CORVANTA_BENCH_ROLLBACK")) {
        const auto [rollbackElapsed, rollbackCpu] = timeCleanupPass(10000, true);
        // Reported with the first pass's figures as the baseline.
        bench::report(QStringLiteral("cleanup_10k_rollback_journal_ms"), rollbackElapsed, QStringLiteral("ms"), elapsed);
        bench::report(QStringLiteral("cleanup_10k_rollback_journal_cpu_ms"), rollbackCpu, QStringLiteral("ms"), cpu);
    }
}
