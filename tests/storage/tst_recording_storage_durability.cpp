// Finalisation under hard failures, in a child process: killed at random moments, and writing
// into a file-size limit that stands in for a full disk.
#include "core/errors/app_error.h"
#include "features/library/domain/recording_storage.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

using namespace corvanta;

namespace {

// argv[1] marker that makes main run finalizeChild instead of the test suite; the test starts its
// own executable with it.
constexpr const char* kChildFlag = "--finalize-child";
// Exit codes the parent reads: 0 for success, 3 for FileSystemError, 4 for any other failure,
// including a refused setrlimit.
constexpr int kChildFileSystemError = 3;
constexpr int kChildOtherError = 4;

// The child: finalise <incoming> into <root>, copied ("copy") or moved when it can be ("move"),
// optionally under a file-size limit in bytes.
int finalizeChild(int argc, char** argv) {
    // Arguments are the flag, incoming path, root, mode, and an optional byte limit, so argc of 6
    // or more means a limit was given.
    if (argc >= 6) {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG instead
        // Soft and hard limits are equal, so the child cannot raise the limit again. The limit is
        // set before the application starts, so it covers every file the process writes.
        const rlim_t limit = std::strtoull(argv[5], nullptr, 10);
        const rlimit value{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &value) != 0) return kChildOtherError;
    }
    QCoreApplication app(argc, argv);
    // storageFolder carries the root from argv[3], so the documents folder passed here matters
    // only when that argument is blank.
    RecordingStorage storage(QDir::tempPath(), qstrcmp(argv[4], "copy") == 0
                                                   ? RecordingStorage::Incoming::alwaysCopy
                                                   : RecordingStorage::Incoming::moveWhenPossible);
    // Fixed finish time with a 40-second duration.
    const QDateTime finished(QDate(2025, 6, 30), QTime(9, 15, 0), Qt::LocalTime);
    RecordingStorage::FinalizeRequest request{.tempVideoPath = QString::fromLocal8Bit(argv[2]),
                                              .trackingNumber = QStringLiteral("TH0001"),
                                              .startedAt = finished.addSecs(-40),
                                              .finishedAt = finished,
                                              .storageFolder = QString::fromLocal8Bit(argv[3]),
                                              .stationName = QStringLiteral("Packing-01"),
                                              .fps = 30};
    try {
        // A two-minute timeout bounds a hung finalize.
        const auto recording = test::runTask(storage.finalize(request), std::chrono::minutes(2));
        // One stdout line for the parent, prefixed OK, FSERROR or ERROR;
        // fullDiskKeepsTheIncomingFile looks for the error text in it.
        std::printf("OK %s\n", qPrintable(recording.localPath));
        return 0;
    } catch (const FileSystemError& e) {
        std::printf("FSERROR %s\n", e.what());
        return kChildFileSystemError;
    } catch (const std::exception& e) {
        std::printf("ERROR %s\n", e.what());
        return kChildOtherError;
    }
}

// Returns an empty array if the file cannot be opened, which never matches a real digest;
// otherwise returns the lowercase hex digest.
QByteArray sha256OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Seeded with 7 and written in 1 MiB chunks, the last one shortened: 4 MiB+123 takes five writes,
// the fifth of 123 bytes.
void writeRandomFile(const QString& path, qint64 size) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QRandomGenerator generator(7);
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += chunk.size()) {
        // fillRange takes a count of quint32 values, so the byte size is divided by 4.
        generator.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        QCOMPARE(file.write(chunk.constData(), std::min<qint64>(chunk.size(), size - written)),
                 std::min<qint64>(chunk.size(), size - written));
    }
}

// Absolute paths, unsorted, including hidden files.
QStringList filesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

} // namespace

class TestRecordingStorageDurability : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Pristine 24 MiB clip that each run copies as its incoming file.
    QString m_source;
    // Hex SHA-256 of m_source, in the same form metadata stores and sha256OfFile returns.
    QByteArray m_sourceDigest;
    qint64 m_sourceSize = 0;

    // Starts this same executable in child mode without waiting. The QProcess is parented to the
    // test object and deleted by the caller after it finishes.
    QProcess* startChild(const QString& incoming, const QString& root, bool copy, const QString& sizeLimit = {}) {
        auto* child = new QProcess(this);
        QStringList arguments{QString::fromLatin1(kChildFlag), incoming, root,
                              copy ? QStringLiteral("copy") : QStringLiteral("move")};
        if (!sizeLimit.isEmpty()) arguments << sizeLimit;
        child->start(QCoreApplication::applicationFilePath(), arguments);
        return child;
    }

    // Every final name holds a complete file; only temporary names may hold a part.
    void verifyNoIncompleteEvidence(const QString& root, const QString& incoming, int iteration) {
        // Records whether a complete metadata file was found, which is required when the incoming
        // clip is gone.
        bool metadataInPlace = false;
        for (const auto& path : filesUnder(root)) {
            const QString where = QStringLiteral("kill %1: %2").arg(iteration).arg(path);
            // Any final .mp4 name must hold the whole clip, full size and the same digest.
            if (path.endsWith(QLatin1String(".mp4"))) {
                QVERIFY2(QFileInfo(path).size() == m_sourceSize, qPrintable(where + " is truncated"));
                QVERIFY2(sha256OfFile(path) == m_sourceDigest, qPrintable(where + " differs from the clip"));
            } else if (path.endsWith(QLatin1String(".metadata.json"))) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                // A truncated file parses to an empty object, so its sha256 reads empty and fails
                // the match.
                const auto json = QJsonDocument::fromJson(file.readAll()).object();
                QVERIFY2(json.value(QStringLiteral("sha256")).toString().toLatin1() == m_sourceDigest,
                         qPrintable(where + " is incomplete"));
                QCOMPARE(json.value(QStringLiteral("fileSize")).toInteger(), m_sourceSize);
                const QString video = QFileInfo(path).absolutePath() + u'/' +
                                      json.value(QStringLiteral("fileName")).toString();
                QVERIFY2(QFileInfo::exists(video), qPrintable(where + " describes a video that is not there"));
                metadataInPlace = true;
            } else {
                // Any other file must carry one of the temporary names finalisation uses.
                QVERIFY2(path.endsWith(QLatin1String(".mp4.partial")) ||
                             path.endsWith(QLatin1String(".metadata.json.tmp")),
                         qPrintable(where + " is not a file finalisation makes"));
            }
        }
        // A surviving incoming clip must still be full size; if it is gone, finished metadata must
        // exist.
        if (QFileInfo::exists(incoming)) {
            QCOMPARE(QFileInfo(incoming).size(), m_sourceSize);
        } else {
            QVERIFY2(metadataInPlace, qPrintable(QStringLiteral("kill %1: the incoming file is gone but the clip "
                                                                 "is not complete")
                                                     .arg(iteration)));
        }
    }

private Q_SLOTS:
    // Runs once for the whole suite; 24 MiB makes finalize last long enough for kills to land
    // during it.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_source = m_dir.filePath(QStringLiteral("source.mp4"));
        m_sourceSize = 24 * 1024 * 1024;
        writeRandomFile(m_source, m_sourceSize);
        m_sourceDigest = sha256OfFile(m_source);
    }

    void killedAtAnyMomentLeavesNoIncompleteEvidence_data() {
        QTest::addColumn<bool>("copy");
        QTest::newRow("copied") << true;
        QTest::newRow("moved on the library's volume") << false;
    }

    // Each kill run works in its own folder with a fresh copy of the source.
    void killedAtAnyMomentLeavesNoIncompleteEvidence() {
        QFETCH(bool, copy);
        // How long one whole run takes here (process start included), to spread the kills over it.
        qint64 fullRun = 0;
        {
            const QString work = m_dir.filePath(QStringLiteral("calibration"));
            QVERIFY(QDir().mkpath(work));
            QVERIFY(QFile::copy(m_source, work + QStringLiteral("/incoming.mp4")));
            QElapsedTimer timer;
            timer.start();
            auto* child = startChild(work + QStringLiteral("/incoming.mp4"), work + QStringLiteral("/library"), copy);
            QVERIFY(child->waitForFinished(120000));
            fullRun = timer.elapsed();
            QCOMPARE(child->exitCode(), 0);
            // Iteration -1 marks the calibration run in failure messages.
            verifyNoIncompleteEvidence(work + QStringLiteral("/library"), work + QStringLiteral("/incoming.mp4"), -1);
            QDir(work).removeRecursively();
        }

        constexpr int kKills = 20;
        int killedBeforeTheEnd = 0;
        QMap<QString, int> outcomes;
        for (int i = 0; i < kKills; ++i) {
            const QString work = m_dir.filePath(QStringLiteral("kill-%1").arg(i));
            const QString incoming = work + QStringLiteral("/incoming.mp4");
            const QString root = work + QStringLiteral("/library");
            QVERIFY(QDir().mkpath(work));
            QVERIFY(QFile::copy(m_source, incoming));

            // Spread over the whole run, each kill at a random point of its own slice.
            const double slice = (i + QRandomGenerator::global()->generateDouble()) / kKills;
            const auto delay = static_cast<unsigned long>(slice * static_cast<double>(fullRun) * 1.1);
            auto* child = startChild(incoming, root, copy);
            QVERIFY(child->waitForStarted());
            QThread::msleep(delay);
            // State is read before the kill, so a kill counts only if the child was still running
            // and then crashed.
            const bool running = child->state() == QProcess::Running;
            child->kill(); // SIGKILL
            QVERIFY(child->waitForFinished(30000));
            if (running && child->exitStatus() == QProcess::CrashExit) ++killedBeforeTheEnd;

            verifyNoIncompleteEvidence(root, incoming, i);
            const auto files = filesUnder(root);
            // Outcome, for the log only: incoming gone means finished; otherwise a final .mp4
            // present, nothing at all, or only temporary files.
            const QString outcome = !QFileInfo::exists(incoming) ? QStringLiteral("finished")
                                    : std::any_of(files.begin(), files.end(),
                                                  [](const QString& f) { return f.endsWith(QLatin1String(".mp4")); })
                                        ? QStringLiteral("video in place")
                                    : files.isEmpty() ? QStringLiteral("nothing written")
                                                      : QStringLiteral("partial copy");
            ++outcomes[outcome];
            QDir(work).removeRecursively();
            delete child;
        }
        for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
            qInfo("%s: %d of %d kills", qPrintable(it.key()), it.value(), kKills);
        // The test fails if every kill landed after finalisation had ended.
        QVERIFY2(killedBeforeTheEnd > 0, "no kill landed while finalisation was running");
    }

    // A disk that refuses to grow the copy: the write error is reported, nothing partial is left and
    // the incoming clip stays.
    void fullDiskKeepsTheIncomingFile() {
        const QString work = m_dir.filePath(QStringLiteral("full"));
        const QString incoming = work + QStringLiteral("/incoming.mp4");
        const QString root = work + QStringLiteral("/library");
        QVERIFY(QDir().mkpath(work));
        // A 4 MiB+123 clip copied under a 1 MiB file-size limit, so the copy must fail partway.
        writeRandomFile(incoming, 4 * 1024 * 1024 + 123);
        const QByteArray before = sha256OfFile(incoming);

        auto* child = startChild(incoming, root, true, QString::number(1024 * 1024));
        QVERIFY(child->waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child->readAllStandardOutput());
        // A normal exit shows the failure was a caught error: SIGXFSZ is ignored in the child.
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QVERIFY2(child->exitCode() == kChildFileSystemError, qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("Cannot write")), qPrintable(output));
        // The partial copy must be gone, leaving no file under the root.
        QVERIFY2(filesUnder(root).isEmpty(), qPrintable(filesUnder(root).join(u',')));
        QCOMPARE(sha256OfFile(incoming), before);
        delete child;
    }
};

int main(int argc, char** argv) {
    // A child run needs the flag plus three arguments: incoming path, root and mode.
    if (argc >= 5 && qstrcmp(argv[1], kChildFlag) == 0) return finalizeChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestRecordingStorageDurability test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recording_storage_durability.moc"
