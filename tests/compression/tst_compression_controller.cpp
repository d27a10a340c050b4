// The compression queue through the container: real SQLite rows, real ffmpeg on small clips.
#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "core/platform/app_folders.h"
#include "core/platform/preferences_store.h"
#include "core/container/core_providers.h"
#include "features/recordings/data/recordings_schema.h"
#include "features/recordings/recordings_providers.h"
#include "features/settings/settings_providers.h"
#include "features/compression/compression_providers.h"
#include "features/compression/data/video_compression_service.h"
#include "features/compression/domain/compression_controller.h"
#include "features/recordings/domain/recent_recordings.h"
#include "features/recordings/domain/recording_repository.h"
#include "features/settings/domain/settings_controller.h"
#include "features/settings/data/settings_repository.h"
#include "support/media.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

using Transition = std::pair<QString, QString>; // uuid, job status

} // namespace

class TestCompressionController : public QObject {
    Q_OBJECT

    QTemporaryDir m_clips;
    QString m_smallClip; // 2 s, 320x240, with audio
    QString m_slowClip;  // 10 s of noise: minutes of work with the slowest preset
    std::unique_ptr<test::TempProfile> m_profile;
    std::unique_ptr<ServiceContainer> m_container;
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
        m_slowClip = m_clips.filePath(QStringLiteral("slow.mp4"));
        QVERIFY(test::makeClip(m_slowClip, 10.0, QStringLiteral("testsrc=size=640x360:rate=25,noise=alls=40:allf=t")));
    }

    void init() {
        m_profile = std::make_unique<test::TempProfile>();
        auto logger = std::make_shared<AppLogger>(AppLogger::Options{false});
        auto database = std::make_shared<AppDatabase>(logger, m_profile->folders().applicationSupport,
                                                      recordingsDatabaseSchema());
        test::runTask(database->initialize());
        auto preferences = test::runTask(PreferencesStore::open(m_profile->file(QStringLiteral("preferences.ini"))));
        // Fast batches: the smallest target the settings offer, the fastest preset.
        const auto settings = defaultAppSettings().copyWith(
            {.compressionSettings = CompressionSettings{.targetSizeMb = 10, .preset = CompressionPreset::ultrafast}});
        ServiceContainer::Overrides overrides;
        overrides.set(appLoggerProvider, logger)
            .set(appDatabaseProvider, database)
            .set(settingsRepositoryProvider, std::shared_ptr<SettingsRepository>(
                                                 std::make_shared<SharedPreferencesSettingsRepository>(preferences, logger)))
            .set(initialSettingsProvider, std::make_shared<AppSettings>(settings))
            .set(appFoldersProvider, std::make_shared<AppFolders>(m_profile->folders()));
        m_container = std::make_unique<ServiceContainer>(std::move(overrides));
        m_transitions.clear();
    }

    void cleanup() {
        if (m_container) test::runTask(m_container->shutdown());
        m_container.reset();
        m_profile.reset();
    }

    // One after the other, each row written as it ends, the settings of the batch's start kept.
    void compressesABatchInOrder() {
        const auto a = addRecording("a", m_smallClip, 2);
        const auto b = addRecording("b", m_smallClip, 2);
        const auto c = addRecording("c", m_smallClip, 2);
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
        const std::vector<Transition> expected{{"a", "compressing"}, {"a", "compressed"}, {"b", "compressing"},
                                               {"b", "compressed"},  {"c", "compressing"}, {"c", "compressed"}};
        QCOMPARE(m_transitions, expected);
        QVERIFY(!controller().state().contains("other"));
        for (const auto& uuid : {"a", "b", "c"}) {
            const auto row = stored(uuid);
            QCOMPARE(row.compressionStatus, QString(compression_status::compressed));
            QVERIFY(row.compressedPath);
            QCOMPARE(*row.compressedPath, VideoCompressionService::outputPathFor(row.localPath));
            QCOMPARE(row.compressedSize, std::optional<qint64>(QFileInfo(*row.compressedPath).size()));
            QVERIFY(row.compressedAt);
            QCOMPARE(row.syncStatus, QString(sync_status::localOnly));
            QCOMPARE(test::probeStream(*row.compressedPath, "a:0", "codec_name"), QStringLiteral("aac"));
            const auto& job = controller().state().value(uuid);
            QCOMPARE(job, (CompressionJobState{.status = compression_status::compressed, .progress = 1.0}));
        }
        QCOMPARE(stored("other").compressionStatus, QString(compression_status::none));
        QVERIFY2(test::waitUntil([&] {
                     const auto& list = recent.state().value();
                     return list && std::all_of(list->begin(), list->end(), [](const Recording& r) {
                                return r.uuid == "other" || r.compressionStatus == compression_status::compressed;
                            });
                 }),
                 "the library list reloaded after the rows changed");
    }

    // Cancel during the second of three: the second ends as "none" without an error and its partial
    // copy is gone; the third never starts. A batch after the cancel runs normally.
    void cancelDuringTheSecond() {
        const auto a = addRecording("a", m_smallClip, 2);
        const auto b = addRecording("b", m_slowClip, 10);
        const auto c = addRecording("c", m_smallClip, 2);
        auto& settings = m_container->read(settingsControllerProvider);
        test::runTask(settings.setCompressionSettings({.targetSizeMb = 10, .preset = CompressionPreset::veryslow}));
        recordTransitions();
        int secondReports = 0;
        connect(&controller(), &ControllerBase::changed, this, [&] {
            if (controller().state().value("b").status != compression_status::compressing) return;
            // The first report is the start; a later one comes from ffmpeg's progress output.
            if (++secondReports == 2) controller().cancel();
        });

        test::runTask(controller().enqueue({a, b, c}), 120s);

        QVERIFY(secondReports >= 2);
        QVERIFY(controller().cancelRequested());
        QVERIFY(!controller().running());
        const std::vector<Transition> expected{
            {"a", "compressing"}, {"a", "compressed"}, {"b", "compressing"}, {"b", "none"}};
        QCOMPARE(m_transitions, expected);
        QCOMPARE(controller().state().value("b"), (CompressionJobState{.status = compression_status::none}));
        QVERIFY(!controller().state().contains("c"));
        QVERIFY(!QFileInfo::exists(VideoCompressionService::outputPathFor(b.localPath)));
        QVERIFY(!QFileInfo::exists(VideoCompressionService::outputPathFor(c.localPath)));
        QCOMPARE(stored("b").compressionStatus, QString(compression_status::none));
        QCOMPARE(stored("b").compressedPath, std::nullopt);
        QCOMPARE(stored("c").compressionStatus, QString(compression_status::none));

        test::runTask(settings.setCompressionSettings({.targetSizeMb = 10, .preset = CompressionPreset::ultrafast}));
        test::runTask(controller().enqueue({c}), 60s);
        QVERIFY(!controller().cancelRequested());
        QCOMPARE(controller().state().value("c").status, QString(compression_status::compressed));
        QCOMPARE(stored("c").compressionStatus, QString(compression_status::compressed));
    }

    // The second of three has no file: it fails with the product's message, the batch goes on, and
    // only the compressed ones join the upload queue.
    void queueForUploadSkipsTheFailedOne() {
        const auto a = addRecording("a", m_smallClip, 2);
        const auto b = addRecording("b", QString(), 2);
        const auto c = addRecording("c", m_smallClip, 2);

        test::runTask(controller().enqueue({a, b, c}, true), 120s);

        QCOMPARE(stored("a").syncStatus, QString(sync_status::pending));
        QCOMPARE(stored("b").syncStatus, QString(sync_status::localOnly));
        QCOMPARE(stored("c").syncStatus, QString(sync_status::pending));
        QCOMPARE(stored("b").compressionStatus, QString(compression_status::failed));
        const auto failed = controller().state().value("b");
        QCOMPARE(failed.status, QString(compression_status::failed));
        QCOMPARE(failed.progress, 0.0);
        QCOMPARE(failed.error, std::optional<QString>(QStringLiteral("ไม่พบไฟล์วิดีโอต้นฉบับ")));
        QCOMPARE(controller().state().value("c").status, QString(compression_status::compressed));
    }

    // An ffmpeg failure reads as its error output first, then the command.
    void ffmpegFailureText() {
        const auto a = addRecording("a", m_smallClip, 2);
        auto& settings = m_container->read(settingsControllerProvider);
        test::runTask(settings.setCompressionSettings({.hardware = CompressionHardware::videoToolbox}));

        test::runTask(controller().enqueue({a}), 60s);

        const auto job = controller().state().value("a");
        QCOMPARE(job.status, QString(compression_status::failed));
        QVERIFY(job.error);
        const auto lines = job.error->split(u'\n');
        QVERIFY2(lines.size() >= 2 && lines.first() == "Unknown encoder 'h264_videotoolbox'", qPrintable(*job.error));
        QVERIFY2(lines.last().startsWith(QStringLiteral("ffmpeg -hide_banner -y -i ")), qPrintable(lines.last()));
        QVERIFY(lines.last().endsWith(VideoCompressionService::outputPathFor(a.localPath)));
        QCOMPARE(stored("a").compressionStatus, QString(compression_status::failed));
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
