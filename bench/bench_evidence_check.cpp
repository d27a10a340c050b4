/*
 * Times the library's evidence check over a freshly built library of four random-byte clips,
 * compared with a bare SHA-256 pass over the same files. Each clip is finalised through
 * RecordingStorage and inserted as a row, so the check sees an intact library. One warm-up hash
 * fills the page cache, then five rounds alternate the plain hash and the check. The report gives
 * the check's throughput, with the plain throughput as the baseline.
 */
#include "bench.h"

#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "features/library/data/recordings_schema.h"
#include "features/library/data/sqlite_recording_repository.h"
#include "features/library/domain/evidence_check.h"
#include "features/library/domain/recording_storage.h"
#include "support/run_task.h"

#include <openssl/evp.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

using namespace corvanta;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// The plain hash of the same files: read in large blocks, SHA-256 through OpenSSL, nothing else.
void plainHash(const QStringList& files) {
    std::vector<char> buffer(4 * kMiB);
    for (const auto& path : files) {
        QFile file(path);
        // Unbuffered skips QFile's own buffer, so each read goes straight into the 4 MiB block.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) qFatal("cannot read %s", qPrintable(path));
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
        for (;;) {
            const qint64 n = file.read(buffer.data(), qint64(buffer.size()));
            if (n <= 0) break;
            EVP_DigestUpdate(context, buffer.data(), std::size_t(n));
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // The digest is thrown away; only the time spent reading and hashing counts.
        EVP_DigestFinal_ex(context, digest, &length);
        EVP_MD_CTX_free(context);
    }
}

double median(std::vector<double> values) {
    // Takes index size/2 of the sorted copy, which is the third of five rounds.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

// A library of four 256 MiB clips, each with its metadata file and database row: the whole check
// (rows, metadata, SHA-256 of every clip) against the plain hash of the same bytes, alternating,
// page cache warm for both. Median of five.
CORVANTA_BENCH(evidence_check) {
    // Created under the working directory rather than the system temporary folder, so the clips
    // lie on that volume.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-evidence-XXXXXX"));
    auto database = std::make_shared<AppDatabase>(std::make_shared<AppLogger>(AppLogger::Options{false}),
                                                  dir.filePath(QStringLiteral("support")), recordingsDatabaseSchema());
    test::runTask(database->initialize());
    auto repository = std::make_shared<SqliteRecordingRepository>(database);
    const QString library = dir.filePath(QStringLiteral("library"));
    QStringList clips;
    qint64 bytes = 0;
    QByteArray chunk(4 * kMiB, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run.
    QRandomGenerator generator(1);
    for (int i = 0; i < 4; ++i) {
        const QString incoming = dir.filePath(QStringLiteral("incoming.mp4"));
        QFile file(incoming);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write");
        // Each clip is sixty-four 4 MiB chunks, 256 MiB in total.
        for (qint64 written = 0; written < 256 * kMiB; written += chunk.size()) {
            generator.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            file.write(chunk);
        }
        file.close();
        // Clip i finishes i seconds from now, so the four rows get distinct finish times.
        RecordingStorage::FinalizeRequest request{.tempVideoPath = incoming,
                                                  .trackingNumber = QStringLiteral("TH%1").arg(i),
                                                  .startedAt = QDateTime::currentDateTime().addSecs(-60),
                                                  .finishedAt = QDateTime::currentDateTime().addSecs(i),
                                                  .storageFolder = library,
                                                  .stationName = QStringLiteral("Packing-01")};
        const auto recording = test::runTask(RecordingStorage(dir.path()).finalize(request), std::chrono::minutes(5));
        test::runTask(repository->insert(recording));
        clips << recording.localPath;
        // The byte count is summed from the sizes finalize reports, not from the amount written.
        bytes += recording.fileSize;
    }
    EvidenceCheck check(repository);
    plainHash(clips); // both start from a warm page cache
    std::vector<double> checkSeconds, plainSeconds;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        plainHash(clips);
        plainSeconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        timer.restart();
        const auto findings = test::runTask(check.check(library), std::chrono::minutes(5));
        checkSeconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        // A nonzero exit code or a finding count other than one per clip ends the run, so a broken
        // library is never timed.
        if (EvidenceCheck::exitCode(findings) != 0 || findings.size() != clips.size()) qFatal("the library is not intact");
    }
    // Uses decimal gigabytes: 4 × 256 MiB is 1,073,741,824 bytes, about 1.074 GB. A 0.5 s median
    // check would therefore give about 2.15 GB/s.
    const double gigabytes = double(bytes) / 1e9;
    bench::report(QStringLiteral("evidence_check_gb_per_s"), gigabytes / median(checkSeconds), QStringLiteral("GB/s"),
                  gigabytes / median(plainSeconds));
}
