// The compression queue through the container: real SQLite rows, real ffmpeg on small clips.
#include "app/wiring/core_providers.h"
#include "core/database/app_database.h"
#include "app/wiring/library_providers.h"
#include "app/wiring/settings_providers.h"
#include "app/wiring/compression_providers.h"
#include "features/compression/data/video_compression_service.h"
#include "features/compression/domain/compression_controller.h"
#include "features/library/domain/recent_recordings.h"
#include "features/library/domain/recording_repository.h"
#include "features/settings/domain/settings_controller.h"
#include "support/media.h"
#include "support/run_task.h"
#include "support/temp_profile.h"
#include "support/test_container.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

using Transition = std::pair<QString, CompressionStatus>; // uuid, job status

} // namespace

class TestCompressionController : public QObject {
    Q_OBJECT

    QTemporaryDir m_clips;
    QString m_smallClip; // 2 s, 320x240, with audio: any compressed copy comes out larger
    QString m_bigClip;   // 2 s of lossless noise, larger than the 10 MB a copy is given
    QString m_slowClip;  // 10 s of noise: minutes of work with the slowest preset
    std::unique_ptr<test::TempProfile> m_profile;
    std::unique_ptr<test::TestContainer> m_station;
    ServiceContainer* m_container = nullptr;
    std::vector<Transition> m_transitions;

    CompressionController& controller() { return m_container->read(compressionControllerProvider); }
    RecordingRepository& repository() { return m_container->read(recordingRepositoryProvider); }

    // A row whose clip is a copy of `clip` in the library folder (or no file at all).
    Recording addRecording(const QString& uuid, const QString& clip, qint64 duration) {
        Recording r;
        r.uuid = uuid;
        r.trackingNumber = uuid.toUpper();
        r.fileName = r.trackingNumber + QStringLiteral(".mp4");
        r.localPath = m_profile->file(QStringLiteral("library/") + r.fileName);
        r.startedAt = QDateTime(QDate(2025, 3, 1), QTime(14, 0), Qt::LocalTime);
        r.finishedAt = r.startedAt.addSecs(duration);
        r.durationSeconds = duration;
        r.fileSize = 1;
        r.sha256 = QString(64, u'0');
        QDir().mkpath(QFileInfo(r.localPath).absolutePath());
        if (!clip.isEmpty() && !QFile::copy(clip, r.localPath)) qFatal("cannot copy the clip");
        test::runTask(repository().insert(r));
        return r;
    }

    Recording stored(const QString& uuid) {
        for (const auto& r : test::runTask(repository().getRecent(100))) {
            if (r.uuid == uuid) return r;
        }
        qFatal("no row %s", qPrintable(uuid));
    }

    // Every change of a job's status, in the order published.
    void recordTransitions() {
        connect(&controller(), &ControllerBase::changed, this, [this] {
            for (auto it = controller().state().cbegin(); it != controller().state().cend(); ++it) {
                const auto last = std::find_if(m_transitions.rbegin(), m_transitions.rend(),
                                               [&](const Transition& t) { return t.first == it.key(); });
                if (last == m_transitions.rend() || last->second != it->status)
                    m_transitions.emplace_back(it.key(), it->status);
            }
        });
    }

private Q_SLOTS:
    void initTestCase() {
        m_smallClip = m_clips.filePath(QStringLiteral("small.mp4"));
        QVERIFY(test::makeClip(m_smallClip, 2.0));
        m_bigClip = m_clips.filePath(QStringLiteral("big.mp4"));
        const auto big = test::runTool(
            "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=640x480:rate=25,noise=alls=80:allf=t", "-f",
                       "lavfi", "-i", "sine=frequency=440", "-t", "2", "-c:v", "libx264", "-preset", "ultrafast", "-qp",
                       "0", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-y", m_bigClip});
        QVERIFY2(big.exitCode == 0, big.err.constData());
        QVERIFY(QFileInfo(m_bigClip).size() > 12 * 1024 * 1024);
        m_slowClip = m_clips.filePath(QStringLiteral("slow.mp4"));
        QVERIFY(test::makeClip(m_slowClip, 10.0, QStringLiteral("testsrc=size=640x360:rate=25,noise=alls=40:allf=t")));
    }

    void init() {
        m_profile = std::make_unique<test::TempProfile>();
        // Fast batches: the smallest target the settings offer, the fastest preset.
        test::TestContainer::Setup setup;
        setup.settings = defaultAppSettings().copyWith(
            {.compressionSettings = CompressionSettings{.targetSizeMb = 10, .preset = CompressionPreset::ultrafast}});
        m_station = std::make_unique<test::TestContainer>(*m_profile, std::move(setup));
        m_container = m_station->container.get();
        m_transitions.clear();
    }

    void cleanup() {
        m_station.reset();
        m_profile.reset();
    }

    // One after the other, each row written as it ends, the settings of the batch's start kept.
    void compressesABatchInOrder() {
        const auto a = addRecording("a", m_bigClip, 2);
        const auto b = addRecording("b", m_bigClip, 2);
        const auto c = addRecording("c", m_bigClip, 2);
        auto& recent = m_container->read(recentRecordingsProvider);
        recordTransitions();

        auto batch = controller().enqueue({a, b, c});
        QVERIFY(controller().running());
        // A change made now is saved, but the running batch keeps its settings (audio stays).
        auto& settings = m_container->read(settingsControllerProvider);
        auto change = settings.setCompressionSettings(
            settings.state().compressionSettings.copyWith({.removeAudio = true}));
        // A second batch while one runs is ignored and not remembered.
        const auto other = addRecording("other", m_smallClip, 2);
        test::runTask(controller().enqueue({other}));
        test::runTask(std::move(change));
        test::runTask(std::move(batch), 120s);

        QVERIFY(!controller().running());
        using enum CompressionStatus;
        const std::vector<Transition> expected{{"a", compressing}, {"a", compressed}, {"b", compressing},
                                               {"b", compressed},  {"c", compressing}, {"c", compressed}};
        QCOMPARE(m_transitions, expected);
        QVERIFY(!controller().state().contains("other"));
        for (const auto& uuid : {"a", "b", "c"}) {
            const auto row = stored(uuid);
            QCOMPARE(row.compressionStatus, CompressionStatus::compressed);
            QVERIFY(row.compressedPath);
            QCOMPARE(*row.compressedPath, VideoCompressionService::outputPathFor(row.localPath));
            QCOMPARE(row.compressedSize, std::optional<qint64>(QFileInfo(*row.compressedPath).size()));
            QVERIFY(row.compressedAt);
            QCOMPARE(row.syncStatus, SyncStatus::localOnly);
            QCOMPARE(test::probeMedia(*row.compressedPath).audioCodec, QStringLiteral("aac"));
            const auto& job = controller().state().value(uuid);
            QCOMPARE(job.status, CompressionStatus::compressed);
            QCOMPARE(job.progress, 1.0);
            QCOMPARE(job.originalSize, std::optional<qint64>(QFileInfo(row.localPath).size()));
            QCOMPARE(job.compressedSize, row.compressedSize);
            QVERIFY(!job.keptOriginal);
        }
        QCOMPARE(stored("other").compressionStatus, CompressionStatus::none);
        QVERIFY2(test::waitUntil([&] {
                     const auto& list = recent.state().value();
                     return list && std::all_of(list->begin(), list->end(), [](const Recording& r) {
                                return r.uuid == "other" || r.compressionStatus == CompressionStatus::compressed;
                            });
                 }),
                 "the library list reloaded after the rows changed");
    }

    // Cancel during the second of three: the second ends as "none" without an error and its partial
    // copy is gone; the third never starts. A batch after the cancel runs normally.
    void cancelDuringTheSecond() {
        const auto a = addRecording("a", m_bigClip, 2);
        const auto b = addRecording("b", m_slowClip, 10);
        const auto c = addRecording("c", m_bigClip, 2);
        auto& settings = m_container->read(settingsControllerProvider);
        test::runTask(settings.setCompressionSettings({.targetSizeMb = 10, .preset = CompressionPreset::veryslow}));
        recordTransitions();
        int secondReports = 0;
        connect(&controller(), &ControllerBase::changed, this, [&] {
            if (controller().state().value("b").status != CompressionStatus::compressing) return;
            // The first report is the start; a later one comes from ffmpeg's progress output.
            if (++secondReports == 2) controller().cancel();
        });

        test::runTask(controller().enqueue({a, b, c}), 120s);

        QVERIFY(secondReports >= 2);
        QVERIFY(controller().cancelRequested());
        QVERIFY(!controller().running());
        using enum CompressionStatus;
        const std::vector<Transition> expected{{"a", compressing}, {"a", compressed}, {"b", compressing}, {"b", none}};
        QCOMPARE(m_transitions, expected);
        QCOMPARE(controller().state().value("b"), (CompressionJobState{.status = CompressionStatus::none}));
        QVERIFY(!controller().state().contains("c"));
        QVERIFY(!QFileInfo::exists(VideoCompressionService::outputPathFor(b.localPath)));
        QVERIFY(!QFileInfo::exists(VideoCompressionService::outputPathFor(c.localPath)));
        QCOMPARE(stored("b").compressionStatus, CompressionStatus::none);
        QCOMPARE(stored("b").compressedPath, std::nullopt);
        QCOMPARE(stored("c").compressionStatus, CompressionStatus::none);

        test::runTask(settings.setCompressionSettings({.targetSizeMb = 10, .preset = CompressionPreset::ultrafast}));
        test::runTask(controller().enqueue({c}), 60s);
        QVERIFY(!controller().cancelRequested());
        QCOMPARE(controller().state().value("c").status, CompressionStatus::compressed);
        QCOMPARE(stored("c").compressionStatus, CompressionStatus::compressed);
    }

    // The second of three has no file: it fails with the product's message, the batch goes on, and
    // only the compressed ones join the upload queue.
    void queueForUploadSkipsTheFailedOne() {
        const auto a = addRecording("a", m_bigClip, 2);
        const auto b = addRecording("b", QString(), 2);
        const auto c = addRecording("c", m_bigClip, 2);

        test::runTask(controller().enqueue({a, b, c}, true), 120s);

        QCOMPARE(stored("a").syncStatus, SyncStatus::pending);
        QCOMPARE(stored("b").syncStatus, SyncStatus::localOnly);
        QCOMPARE(stored("c").syncStatus, SyncStatus::pending);
        QCOMPARE(stored("b").compressionStatus, CompressionStatus::failed);
        const auto failed = controller().state().value("b");
        QCOMPARE(failed.status, CompressionStatus::failed);
        QCOMPARE(failed.progress, 0.0);
        QCOMPARE(failed.error, std::optional<QString>(QStringLiteral("ไม่พบไฟล์วิดีโอต้นฉบับ")));
        QCOMPARE(controller().state().value("c").status, CompressionStatus::compressed);
    }

    // A copy no smaller than the clip is not kept: the clip stays as it was, the row is not marked
    // compressed, and the job says so with both sizes. A batch that queues for upload still
    // queues the clip itself.
    void copyThatWouldBeLargerIsNotKept() {
        const auto a = addRecording("a", m_smallClip, 2);
        const qint64 original = QFileInfo(a.localPath).size();
        test::runTask(controller().enqueue({a}, true), 60s);

        const auto job = controller().state().value("a");
        QCOMPARE(job.status, CompressionStatus::none);
        QVERIFY(job.keptOriginal);
        QCOMPARE(job.originalSize, std::optional<qint64>(original));
        QVERIFY2(job.compressedSize && *job.compressedSize >= original,
                 qPrintable(QStringLiteral("%1 -> %2").arg(original).arg(job.compressedSize.value_or(-1))));
        QVERIFY(!job.error);
        QVERIFY(!QFileInfo::exists(VideoCompressionService::outputPathFor(a.localPath)));
        QCOMPARE(QFileInfo(a.localPath).size(), original);
        const auto row = stored("a");
        QCOMPARE(row.compressionStatus, CompressionStatus::none);
        QCOMPARE(row.compressedPath, std::nullopt);
        QCOMPARE(row.syncStatus, SyncStatus::pending);
    }

    // An ffmpeg failure reads as its error output first, then the command.
    void ffmpegFailureText() {
        const auto a = addRecording("a", m_smallClip, 2);
        auto& settings = m_container->read(settingsControllerProvider);
        test::runTask(settings.setCompressionSettings({.hardware = CompressionHardware::videoToolbox}));

        test::runTask(controller().enqueue({a}), 60s);

        const auto job = controller().state().value("a");
        QCOMPARE(job.status, CompressionStatus::failed);
        QVERIFY(job.error);
        const auto lines = job.error->split(u'\n');
        QVERIFY2(lines.size() >= 2 && lines.first() == "Unknown encoder 'h264_videotoolbox'", qPrintable(*job.error));
        // The command as run: the program (a bundled ffmpeg by its full path), then its arguments.
        QVERIFY2(QFileInfo(lines.last().section(u' ', 0, 0)).baseName() == QStringLiteral("ffmpeg") &&
                     lines.last().section(u' ', 1).startsWith(QStringLiteral("-hide_banner -y -i ")),
                 qPrintable(lines.last()));
        QVERIFY(lines.last().endsWith(VideoCompressionService::outputPathFor(a.localPath)));
        QCOMPARE(stored("a").compressionStatus, CompressionStatus::failed);
    }

    // A batch whose database write fails ends there, passes the failure on and frees the queue.
    void databaseFailureEndsTheBatch() {
        const auto a = addRecording("a", m_smallClip, 2);
        auto dropTable = m_container->read(appDatabaseProvider).run(
            [](SQLite::Database& db) { db.exec("DROP TABLE recordings"); });
        test::runTask(std::move(dropTable));
        QVERIFY_THROWS_EXCEPTION(std::exception, test::runTask(controller().enqueue({a}), 60s));
        QVERIFY(!controller().running());
        QVERIFY(!QFileInfo::exists(VideoCompressionService::outputPathFor(a.localPath)));
    }
};

QTEST_GUILESS_MAIN(TestCompressionController)
#include "tst_compression_controller.moc"
